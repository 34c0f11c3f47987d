/*
 * Binds a Mach-O bundle's imports from libSystem and the OpenGL framework to host code, adapting
 * where Darwin's layout or numbering differs from glibc's. DarwinImport looks a libSystem name up
 * in a table built on first use. Each entry holds either the glibc routine with the same interface
 * or a shim defined here. OpenGL names go to GLVND's libOpenGL. The allocation shims share a
 * countdown that FailAllocationsAfter arms, each allocation consumes and StopFailingAllocations
 * disarms, so a test can refuse every allocation after the first N and then read how many were
 * refused.
 */
#include "macho/DarwinImports.h"

#include <EGL/egl.h>
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <strings.h>
#include <unistd.h>
#include <unwind.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>

#include "macho/DarwinVarargs.h"

extern "C" {
int __cxa_atexit(void (*)(void*), void*, void*);
// glibc's XSI strerror_r, which <string.h> hides under _GNU_SOURCE.
int __xpg_strerror_r(int, char*, size_t);
}

namespace macho {
namespace {

// ---- allocation failures on request ----
std::atomic<long> allocationsLeft{-1};  // -1: never fail
std::atomic<long> allocationsFailed{0};

// Each call consumes one allowance, and the value -1 never refuses. Once the countdown reaches
// zero, every later call is refused and counted until the countdown is disarmed. A failed
// compare_exchange_weak reloads left, so concurrent callers each take a different allowance. For
// example, after FailAllocationsAfter(2), calls one and two succeed and call three is refused.
bool AllocationRefused() {
  long left = allocationsLeft.load();
  while (left >= 0) {
    if (left == 0) {
      ++allocationsFailed;
      return true;
    }
    if (allocationsLeft.compare_exchange_weak(left, left - 1)) return false;
  }
  return false;
}
// A refused call sets errno to ENOMEM and returns null, as a failing malloc does.
void* Malloc(size_t size) { return AllocationRefused() ? (errno = ENOMEM, nullptr) : std::malloc(size); }
void* Calloc(size_t count, size_t size) {
  return AllocationRefused() ? (errno = ENOMEM, nullptr) : std::calloc(count, size);
}
// A refused realloc returns null and leaves p allocated and untouched.
void* Realloc(void* p, size_t size) { return AllocationRefused() ? (errno = ENOMEM, nullptr) : std::realloc(p, size); }
void* AlignedAlloc(size_t alignment, size_t size) {
  return AllocationRefused() ? (errno = ENOMEM, nullptr) : std::aligned_alloc(alignment, size);
}

// ---- pthread objects: Darwin's are a signature word and an opaque body, statically
// initialised to the signature alone, and larger than glibc's ----
constexpr long kMutexStatic = 0x32AAABA7;            // PTHREAD_MUTEX_INITIALIZER
constexpr long kMutexStaticErrorCheck = 0x32AAABA1;  // PTHREAD_ERRORCHECK_MUTEX_INITIALIZER
constexpr long kMutexStaticRecursive = 0x32AAABA2;   // PTHREAD_RECURSIVE_MUTEX_INITIALIZER
constexpr long kMutexStaticFirstFit = 0x32AAABA3;
constexpr long kMutexReady = 0x4D555458;  // an initialised mutex
constexpr long kCondStatic = 0x3CB0B1BB;  // PTHREAD_COND_INITIALIZER
constexpr long kCondReady = 0x434F4E44;
constexpr long kBusy = 1;  // being set up by another thread

// glibc's mutex sits inside Darwin's body after the signature word, and rest pads the whole to
// Darwin's size. The bundle's static initialiser writes only the signature, so inner is set up on
// first use by Mutex.
struct DarwinMutex {
  long signature;
  pthread_mutex_t inner;  // 40 bytes of glibc's in Darwin's 56-byte body
  char rest[56 - sizeof(pthread_mutex_t)];
};
static_assert(sizeof(DarwinMutex) == 64, "Darwin's pthread_mutex_t is 64 bytes");
struct DarwinCond {
  long signature;
  pthread_cond_t* inner;  // glibc's is 48 bytes, more than Darwin's body: it lives on the heap
  char rest[32];
};
static_assert(sizeof(DarwinCond) == 48, "Darwin's pthread_cond_t is 48 bytes");
struct DarwinOnce {
  long signature;
  pthread_once_t inner;  // zero in Darwin's static initialiser, as glibc's PTHREAD_ONCE_INIT
  char rest[8 - sizeof(pthread_once_t)];
};
static_assert(sizeof(DarwinOnce) == 16, "Darwin's pthread_once_t is 16 bytes");

[[noreturn]] void Fatal(const char* what) {
  std::fprintf(stderr, "macho: %s\n", what);
  std::abort();
}

// Sets up a statically initialised object on first use: one thread claims it, the others wait.
template <typename Setup>
void Ready(long* signature, long ready, bool (*isStatic)(long), Setup setup) {
  // The signature moves from a static value to kBusy and then to ready. Only the thread whose
  // compare-exchange wins runs setup, and it is handed the static value it replaced, so it knows
  // which kind to build. The other threads yield until the release store publishes the body. Any
  // other signature aborts.
  for (;;) {
    long s = __atomic_load_n(signature, __ATOMIC_ACQUIRE);
    if (s == ready) return;
    if (s == kBusy) {
      sched_yield();
      continue;
    }
    if (!isStatic(s)) Fatal("a pthread object with an unknown signature");
    if (__atomic_compare_exchange_n(signature, &s, kBusy, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED)) {
      setup(s);
      __atomic_store_n(signature, ready, __ATOMIC_RELEASE);
      return;
    }
  }
}

// The recursive and error-checking initialisers get those glibc types. The plain and first-fit
// ones get default attributes.
pthread_mutex_t* Mutex(void* object) {
  auto* m = static_cast<DarwinMutex*>(object);
  Ready(
      &m->signature, kMutexReady,
      [](long s) {
        return s == kMutexStatic || s == kMutexStaticErrorCheck || s == kMutexStaticRecursive ||
               s == kMutexStaticFirstFit;
      },
      [m](long s) {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        if (s == kMutexStaticRecursive) pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
        if (s == kMutexStaticErrorCheck) pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ERRORCHECK);
        pthread_mutex_init(&m->inner, &attributes);
        pthread_mutexattr_destroy(&attributes);
      });
  return &m->inner;
}

// The glibc condition is allocated on first use and its pointer is kept in the Darwin body; if
// there is no memory, the process aborts.
pthread_cond_t* Cond(void* object) {
  auto* c = static_cast<DarwinCond*>(object);
  Ready(
      &c->signature, kCondReady, [](long s) { return s == kCondStatic; },
      [c](long) {
        c->inner = static_cast<pthread_cond_t*>(std::malloc(sizeof(pthread_cond_t)));
        if (c->inner == nullptr) Fatal("no memory for a condition variable");
        pthread_cond_init(c->inner, nullptr);
      });
  return c->inner;
}

int MutexLock(void* m) { return pthread_mutex_lock(Mutex(m)); }
int MutexUnlock(void* m) { return pthread_mutex_unlock(Mutex(m)); }
// A mutex that was never locked still holds its static signature and has no glibc mutex behind it,
// so destroying it reports success. After a successful destroy the signature is zero, and a later
// lock through Mutex aborts as an unknown signature.
int MutexDestroy(void* object) {
  auto* m = static_cast<DarwinMutex*>(object);
  if (__atomic_load_n(&m->signature, __ATOMIC_ACQUIRE) != kMutexReady) return 0;  // never used
  const int result = pthread_mutex_destroy(&m->inner);
  if (result == 0) m->signature = 0;
  return result;
}
int CondWait(void* c, void* m) { return pthread_cond_wait(Cond(c), Mutex(m)); }
int CondBroadcast(void* c) { return pthread_cond_broadcast(Cond(c)); }
// Unlike the mutex and the condition, this needs no first-use set-up: inner already sits where
// glibc's pthread_once reads it.
int Once(void* object, void (*routine)()) { return pthread_once(&static_cast<DarwinOnce*>(object)->inner, routine); }
// Darwin's pthread_key_t is an unsigned long, glibc's an unsigned int.
int KeyCreate(unsigned long* key, void (*destructor)(void*)) {
  // The glibc key is widened into Darwin's unsigned long only on success; on failure *key is left
  // as it was.
  pthread_key_t k;
  const int result = pthread_key_create(&k, destructor);
  if (result == 0) *key = k;
  return result;
}
void* GetSpecific(unsigned long key) { return pthread_getspecific(static_cast<pthread_key_t>(key)); }
int SetSpecific(unsigned long key, const void* value) {
  return pthread_setspecific(static_cast<pthread_key_t>(key), value);
}
// A Mach thread port: a number per thread, which is all its callers compare.
unsigned MachThread(pthread_t thread) {
  // The calling thread gets its kernel thread id. Any other thread gets its pthread_t value
  // shifted right by 4.
  if (pthread_equal(thread, pthread_self())) return static_cast<unsigned>(gettid());
  return static_cast<unsigned>(reinterpret_cast<uintptr_t>(reinterpret_cast<void*>(thread)) >> 4);
}

// ---- clocks: Darwin numbers them differently ----
int ClockGettime(int darwinClock, timespec* time) {
  clockid_t clock;
  // Darwin's clock numbers are mapped to glibc's. Any number not listed fails with EINVAL, as
  // clock_gettime does for an unknown clock.
  switch (darwinClock) {
    case 0: clock = CLOCK_REALTIME; break;
    case 4: clock = CLOCK_MONOTONIC_RAW; break;
    case 6: clock = CLOCK_MONOTONIC; break;
    case 8: clock = CLOCK_MONOTONIC_RAW; break;  // CLOCK_UPTIME_RAW
    case 12: clock = CLOCK_PROCESS_CPUTIME_ID; break;
    case 16: clock = CLOCK_THREAD_CPUTIME_ID; break;
    default: errno = EINVAL; return -1;
  }
  return clock_gettime(clock, time);
}

// ---- dlopen and dlsym with Darwin's flags and special handles ----
constexpr int kDarwinLazy = 0x1, kDarwinNow = 0x2, kDarwinGlobal = 0x8, kDarwinNoLoad = 0x10, kDarwinNoDelete = 0x80;
void* const kDarwinDefault = reinterpret_cast<void*>(-2);

void* OpenGlLibrary(int flags) { return dlopen("libOpenGL.so.0", flags); }

// Each Darwin flag bit becomes glibc's. glibc's dlopen needs RTLD_LAZY or RTLD_NOW, so RTLD_NOW is
// chosen when neither is given. Darwin's OpenGL framework path is opened as libOpenGL instead.
void* DlOpen(const char* path, int darwinFlags) {
  int flags = 0;
  if (darwinFlags & kDarwinLazy) flags |= RTLD_LAZY;
  if (darwinFlags & kDarwinNow) flags |= RTLD_NOW;
  if (darwinFlags & kDarwinGlobal) flags |= RTLD_GLOBAL;
  if (darwinFlags & kDarwinNoLoad) flags |= RTLD_NOLOAD;
  if (darwinFlags & kDarwinNoDelete) flags |= RTLD_NODELETE;
  if ((flags & (RTLD_LAZY | RTLD_NOW)) == 0) flags |= RTLD_NOW;
  if (path != nullptr && std::strcmp(path, kOpenGlFramework) == 0) return OpenGlLibrary(flags);
  return dlopen(path, flags);
}
void* DlSym(void* handle, const char* name) {
  // Darwin's default handle becomes glibc's RTLD_DEFAULT. Any other negative handle answers null.
  if (handle == kDarwinDefault) return dlsym(RTLD_DEFAULT, name);
  if (reinterpret_cast<intptr_t>(handle) < 0) return nullptr;  // RTLD_NEXT, RTLD_SELF, RTLD_MAIN_ONLY
  return dlsym(handle, name);
}

// The current EGL context is answered in place of CGL's.
void* CglGetCurrentContext() { return eglGetCurrentContext(); }

// The loader binds every lazy pointer before the bundle runs, so reaching the binder is fatal.
[[noreturn]] void StubBinder() { Fatal("a lazy binding was reached: every lazy pointer is bound at load"); }

// ---- data: the C locale's rune table, as Darwin's ctype macros index it ----
struct DarwinRuneLocale {
  char magic[8];
  char encoding[32];
  void* getRune;
  void* putRune;
  int32_t invalidRune;
  uint32_t runeType[256];
  int32_t mapLower[256];
  int32_t mapUpper[256];
  char rest[64];
};
static_assert(offsetof(DarwinRuneLocale, runeType) == 60, "the rune types are where Darwin's ctype.h reads them");

// Only characters 0 to 127 get class bits; 128 to 255 have none and map to themselves. Hex digits
// also carry their value in the low bits: 'B' gives (0x42 | 0x20) - 'a' + 10 = 11, so its entry
// holds kHex | 11 with kAlpha, kUpper, kGraph, kPrint and kWidth1. Only letters change case, by
// 32.
DarwinRuneLocale MakeDefaultRuneLocale() {
  enum : uint32_t {
    kAlpha = 0x100,
    kControl = 0x200,
    kDigit = 0x400,
    kGraph = 0x800,
    kLower = 0x1000,
    kPunct = 0x2000,
    kSpace = 0x4000,
    kUpper = 0x8000,
    kHex = 0x10000,
    kBlank = 0x20000,
    kPrint = 0x40000,
    kWidth1 = 0x40000000
  };
  DarwinRuneLocale r{};
  std::memcpy(r.magic, "RuneMagA", 8);
  std::memcpy(r.encoding, "NONE", 5);
  r.invalidRune = 0xFFFD;
  for (int c = 0; c < 256; ++c) {
    uint32_t t = 0;
    if (c < 128) {
      const bool upper = c >= 'A' && c <= 'Z', lower = c >= 'a' && c <= 'z', digit = c >= '0' && c <= '9';
      const bool hex = digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
      if (upper || lower) t |= kAlpha;
      if (upper) t |= kUpper;
      if (lower) t |= kLower;
      if (digit) t |= kDigit;
      if (hex) t |= kHex | static_cast<uint32_t>(digit ? c - '0' : (c | 0x20) - 'a' + 10);
      if (c < 32 || c == 127) t |= kControl;
      if (c == ' ' || (c >= '\t' && c <= '\r')) t |= kSpace;
      if (c == ' ' || c == '\t') t |= kBlank;
      if (c >= 32 && c < 127) t |= kPrint | kWidth1;
      if (c > 32 && c < 127) t |= kGraph;
      if (c > 32 && c < 127 && !upper && !lower && !digit) t |= kPunct;
    }
    r.runeType[c] = t;
    r.mapLower[c] = c >= 'A' && c <= 'Z' ? c + 32 : c;
    r.mapUpper[c] = c >= 'a' && c <= 'z' ? c - 32 : c;
  }
  return r;
}
// Built once at static initialisation. The bundle binds __DefaultRuneLocale to this object's
// address.
DarwinRuneLocale defaultRuneLocale = MakeDefaultRuneLocale();

template <typename F>
void* Fn(F* f) {
  return reinterpret_cast<void*>(f);
}

// Every libSystem name a bundle may import, with what it is bound to.
const std::map<std::string, void*>& LibSystem() {
  // Built once, on the first call. The variadic shims are added afterwards and replace any entry
  // with the same name.
  static const std::map<std::string, void*> table = [] {
    std::map<std::string, void*> t = {
        // The same on both systems.
        {"_abort", Fn(&std::abort)},
        {"_free", Fn(&std::free)},
        {"_getenv", Fn(&std::getenv)},
        {"_memchr", Fn(static_cast<const void* (*)(const void*, int, size_t)>(&std::memchr))},
        {"_strcmp", Fn(&std::strcmp)},
        {"_strlen", Fn(&std::strlen)},
        {"_strncmp", Fn(&std::strncmp)},
        {"_fwrite", Fn(&std::fwrite)},
        {"_fputc", Fn(&std::fputc)},
        {"_bzero", Fn(&bzero)},
        {"___bzero", Fn(&bzero)},
        {"_nan", Fn(static_cast<double (*)(const char*)>(&std::nan))},
        {"_powf", Fn(static_cast<float (*)(float, float)>(&::powf))},
        {"_powl", Fn(static_cast<long double (*)(long double, long double)>(&::powl))},
        {"_lround", Fn(static_cast<long (*)(double)>(&::lround))},
        {"_lroundf", Fn(static_cast<long (*)(float)>(&::lroundf))},
        {"___exp10", Fn(static_cast<double (*)(double)>(&::exp10))},
        {"_pthread_self", Fn(&pthread_self)},
        {"___error", Fn(&__errno_location)},
        // Darwin's strerror_r is the XSI one, answering an int.
        {"_strerror_r", Fn(&__xpg_strerror_r)},
        // The image's static destructors, keyed by its header; the loader runs them at unload.
        {"___cxa_atexit", Fn(&__cxa_atexit)},
        // The unwinder: libSystem's is libunwind, with the same interface as libgcc's.
        {"__Unwind_RaiseException", Fn(&_Unwind_RaiseException)},
        {"__Unwind_Resume", Fn(&_Unwind_Resume)},
        {"__Unwind_DeleteException", Fn(&_Unwind_DeleteException)},
        {"__Unwind_GetIP", Fn(&_Unwind_GetIP)},
        {"__Unwind_SetIP", Fn(&_Unwind_SetIP)},
        {"__Unwind_SetGR", Fn(&_Unwind_SetGR)},
        {"__Unwind_GetLanguageSpecificData", Fn(&_Unwind_GetLanguageSpecificData)},
        {"__Unwind_GetRegionStart", Fn(&_Unwind_GetRegionStart)},
        // Shims.
        {"_malloc", Fn(&Malloc)},
        {"_calloc", Fn(&Calloc)},
        {"_realloc", Fn(&Realloc)},
        {"_aligned_alloc", Fn(&AlignedAlloc)},
        {"_pthread_mutex_lock", Fn(&MutexLock)},
        {"_pthread_mutex_unlock", Fn(&MutexUnlock)},
        {"_pthread_mutex_destroy", Fn(&MutexDestroy)},
        {"_pthread_cond_wait", Fn(&CondWait)},
        {"_pthread_cond_broadcast", Fn(&CondBroadcast)},
        {"_pthread_once", Fn(&Once)},
        {"_pthread_key_create", Fn(&KeyCreate)},
        {"_pthread_getspecific", Fn(&GetSpecific)},
        {"_pthread_setspecific", Fn(&SetSpecific)},
        {"_pthread_mach_thread_np", Fn(&MachThread)},
        {"_clock_gettime", Fn(&ClockGettime)},
        {"_dlopen", Fn(&DlOpen)},
        {"_dlsym", Fn(&DlSym)},
        {"dyld_stub_binder", Fn(&StubBinder)},
        // Data.
        {"___stderrp", &stderr},
        {"__DefaultRuneLocale", &defaultRuneLocale},
    };
    for (const auto& [name, address] : VariadicFunctions()) t[name] = address;
    return t;
  }();
  return table;
}

}  // namespace

// An empty dylib means a lookup by name alone: the libSystem table is tried first, then OpenGL. A
// miss with kLibSystem named answers null without trying OpenGL.
void* DarwinImport(const std::string& dylib, const std::string& symbol) {
  if (dylib == kLibSystem || dylib.empty()) {
    const auto& table = LibSystem();
    const auto found = table.find(symbol);
    if (found != table.end()) return found->second;
    if (!dylib.empty()) return nullptr;
  }
  if (dylib == kOpenGlFramework || dylib.empty()) {
    if (symbol == "_CGLGetCurrentContext") return Fn(&CglGetCurrentContext);
    // GLVND's libOpenGL exports every core entry point, dispatching to the current context.
    static void* const gl = OpenGlLibrary(RTLD_NOW | RTLD_LOCAL);
    // libOpenGL is opened once, at the first OpenGL lookup, and stays null if it cannot be opened.
    // Only names starting "_gl" are looked up in it, with the leading underscore dropped; any
    // other name answers null.
    if (gl != nullptr && symbol.compare(0, 3, "_gl") == 0) return dlsym(gl, symbol.c_str() + 1);
  }
  return nullptr;
}

// The names come out in the map's sorted order.
std::vector<std::string> BoundLibSystemNames() {
  std::vector<std::string> names;
  for (const auto& entry : LibSystem()) names.push_back(entry.first);
  return names;
}

// Clears the refused count and arms the countdown. A negative value counts as zero, so the very
// first allocation is refused.
void FailAllocationsAfter(long allowed) {
  allocationsFailed = 0;
  allocationsLeft = allowed < 0 ? 0 : allowed;
}
// Disarms the countdown but keeps the refused count for FailedAllocations.
void StopFailingAllocations() { allocationsLeft = -1; }
long FailedAllocations() { return allocationsFailed.load(); }

}  // namespace macho
