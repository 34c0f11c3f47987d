// placeholder: removed when the framework lands
