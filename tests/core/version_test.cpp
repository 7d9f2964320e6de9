// The library names its version, the project's, and the command prints the same.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "tarvo.h"

namespace {

TEST(Version, LibraryReportsTheProjectVersionThroughItsExportedName) {
  EXPECT_STREQ(tarvo_version(), TARVO_VERSION);
  // As a host finds it: by name in the shared library.
  void* library = ::dlopen(TARVO_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << ::dlerror();
  using VersionFunction = const char* (*)();
  const auto version = reinterpret_cast<VersionFunction>(::dlsym(library, "tarvo_version"));
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(std::string(version()), TARVO_VERSION);
  ::dlclose(library);
}

}  // namespace
