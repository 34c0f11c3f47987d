// The macOS bundle's slice for this machine, loaded by our Mach-O loader: what it exports, that
// an import nobody binds stops the load by name, and that a C++ exception thrown inside it
// unwinds to plugMain's catch through the FDEs made from its compact unwind information.
//
// usage: qorfx_macho_bundle_test BUNDLE_BINARY [gtest options]
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ffglhost/PluginHost.h"
#include "macho/DarwinImports.h"
#include "macho/MachOImage.h"
#include "macho/MachOLoader.h"
#include "support/ContextTest.h"

namespace {

std::string bundlePath;

std::vector<uint8_t> ReadBundle() {
  std::ifstream in(bundlePath, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(MachOBundle, ExportsExactlyTheEntryPointsByName) {
  std::string error;
  const auto image = macho::Image::Load(ReadBundle(), macho::HostCpuType(), &macho::DarwinImport, error);
  ASSERT_NE(image, nullptr) << error;
  EXPECT_NE(image->Symbol("plugMain"), nullptr);
  EXPECT_NE(image->Symbol("SetLogCallback"), nullptr);
  for (const char* absent : {"plugMai", "plugMainX", "_plugMain", "", "main"})
    EXPECT_EQ(image->Symbol(absent), nullptr) << absent;
}

TEST(MachOBundle, AnImportNobodyBindsFailsTheLoadNamingIt) {
  const std::vector<uint8_t> file = ReadBundle();
  for (const char* refused : {"_pthread_once", "__DefaultRuneLocale", "_glViewport", "_CGLGetCurrentContext",
                              "__Unwind_RaiseException", "_snprintf"}) {
    std::string error;
    const auto image = macho::Image::Load(
        file, macho::HostCpuType(),
        [&](const std::string& dylib, const std::string& symbol) {
          return symbol == refused ? nullptr : macho::DarwinImport(dylib, symbol);
        },
        error);
    EXPECT_EQ(image, nullptr) << refused;
    EXPECT_NE(error.find(std::string("unbound import ") + refused + " "), std::string::npos) << error;
  }
}

class MachOBundleGl : public testsupport::ContextTest {};

TEST_F(MachOBundleGl, AnAllocationFailureInInstantiateAnswersFail) {
  host::PluginHost plugin;
  ASSERT_TRUE(plugin.Load(bundlePath)) << plugin.Error();
  ASSERT_TRUE(plugin.Initialise());
  const FFGLViewportStruct viewport{0, 0, 64, 36};
  // Refused after 0, 1, 2, 4 ... successful allocations: each point inside the instantiation
  // where the bundle's operator new throws std::bad_alloc, caught in plugMain.
  int refusedInstances = 0;
  for (long allowed = 0; allowed <= 4096; allowed = allowed == 0 ? 1 : allowed * 2) {
    macho::FailAllocationsAfter(allowed);
    const FFInstanceID instance = plugin.Instantiate(viewport);
    macho::StopFailingAllocations();
    const long failed = macho::FailedAllocations();
    if (instance == nullptr) {
      ++refusedInstances;
      EXPECT_GT(failed, 0) << "FF_FAIL without a refused allocation, after " << allowed;
    } else {
      EXPECT_TRUE(plugin.Deinstantiate(instance));
    }
    if (allowed == 0) {
      EXPECT_EQ(instance, nullptr) << "the first allocation refused, yet an instance";
    }
    std::printf("allocations allowed %4ld: %ld refused, %s\n", allowed, failed,
                instance == nullptr ? "FF_FAIL" : "instance made");
  }
  EXPECT_GT(refusedInstances, 0);
  // Nothing of the failures is left behind: an instance is made and released as before.
  const FFInstanceID instance = plugin.Instantiate(viewport);
  ASSERT_NE(instance, nullptr);
  EXPECT_TRUE(plugin.Deinstantiate(instance));
  EXPECT_TRUE(plugin.Deinitialise());
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s BUNDLE_BINARY [gtest options]\n", argv[0]);
    return 2;
  }
  bundlePath = argv[1];
  macho::RegisterMachOLoader();
  return RUN_ALL_TESTS();
}
