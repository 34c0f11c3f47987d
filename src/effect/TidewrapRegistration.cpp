// placeholder until the binding lands
extern "C" __attribute__((visibility("default"))) void* plugMain(unsigned, void*, void*) { return nullptr; }
extern "C" __attribute__((visibility("default"))) void SetLogCallback(void*) {}
