
// placeholder
