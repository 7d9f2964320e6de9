// A host that loads a plug-in defining `param` and `run_` with RTLD_GLOBAL,
// then loads the library as the tarvo command does and runs the forest
// succession and gap models: the plug-in's data keep what the host put there,
// and the models' results are written. Exit status 0 when all holds.
// Arguments: the plug-in, the examples folder, a scratch folder.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "app/host/locations.h"
#include "app/host/text.h"

namespace {

using ReturningCall = std::int32_t (*)(const char*, const char*, char*, std::size_t);

constexpr unsigned char marker = 0x5A;

bool untouched(const unsigned char* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i)
    if (data[i] != marker) return false;
  return true;
}

bool run_example(ReturningCall run, const std::string& examples, const std::string& scratch, const char* folder,
                 const char* model, std::initializer_list<const char*> inputs, const char* result) {
  const std::string dir = tarvo::app::join_path(scratch, folder);
  tarvo::app::make_directories(dir);
  for (const char* input : inputs) {
    const auto text = tarvo::app::read_file(tarvo::app::join_path(tarvo::app::join_path(examples, folder), input));
    if (!text || !tarvo::app::write_file(tarvo::app::join_path(dir, input), *text)) return false;
  }
  char message[512];
  if (run(model, dir.c_str(), message, sizeof message) != 0) {
    std::fprintf(stderr, "%s: %s\n", model, message);
    return false;
  }
  return tarvo::app::file_exists(tarvo::app::join_path(dir, result));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  void* plugin = ::dlopen(argv[1], RTLD_NOW | RTLD_GLOBAL);
  if (plugin == nullptr) return 2;
  auto* param = static_cast<unsigned char*>(::dlsym(plugin, "param"));
  auto* run_block = static_cast<unsigned char*>(::dlsym(plugin, "run_"));
  if (param == nullptr || run_block == nullptr) return 2;
  std::memset(param, marker, 80 * sizeof(float));
  std::memset(run_block, marker, 65536);

  const tarvo::app::Library library = tarvo::app::load_library();
  if (library.handle == nullptr) return 2;
  const auto run = reinterpret_cast<ReturningCall>(::dlsym(library.handle, "tarvo_run"));
  if (run == nullptr) return 2;
  const std::string examples = argv[2], scratch = argv[3];
  int status = 0;
  if (!run_example(run, examples, scratch, "forest_succession", "forsucc", {"forsucc_inp.txt"}, "forsucc_out.txt") ||
      !run_example(run, examples, scratch, "morva", "morva", {"m_control_inp.txt", "m_site_inp.txt", "m_species_inp.txt"},
                   "m_tracer_out.txt")) {
    std::fprintf(stderr, "a model call failed\n");
    status = 1;
  }
  if (!untouched(param, 80 * sizeof(float))) {
    std::fprintf(stderr, "the plug-in's param was written by the models\n");
    status = 1;
  }
  if (!untouched(run_block, 65536)) {
    std::fprintf(stderr, "the plug-in's run_ was written by the models\n");
    status = 1;
  }
  return status;
}
