// Reading a project file of 10,000 chunks: the directory, then every key of
// every chunk at its data position, in the text and in the binary form.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/configuration.h"
#include "core/memory.h"
#include "core/memory_fix.h"
#include "core/memory_simple.h"
#include "core/messages.h"
#include "core/project_file.h"
#include "core/project_file_control.h"

namespace {

constexpr int chunk_count = 10000;
constexpr std::int32_t object2_type = 17;

// The fields of one chunk, the same for every chunk but its number.
void write_chunk(project_file* file, std::int32_t n) {
  const float place[3] = {1.5f * static_cast<float>(n), -2.0f, 0.25f};
  const float list[4] = {1, 2, 3, static_cast<float>(n)};
  // The text form stores each field under a key, while the binary form is only a sequence of
  // values. read_everything must therefore read the fields in exactly this order.
  if (file->form == project_file_text) {
    file->write_long("value", n);
    file->write_float("radius", 128.5f);
    file->write_vector("place", place);
    file->write_float_list("list", list, 4);
    file->write_ascii_string("label", "a label of the chunk", 32);
  } else {
    file->file.write(n);
    file->file.write(128.5f);
    for (float v : place) file->file.write(v);
    for (float v : list) file->file.write(v);
    file->write_string_binary("a label of the chunk", 33);
  }
}

// Answers the project file's messages for one chunk: cmd[0] holds the message and cmd[1] takes the
// reply. The chunk record is recovered from the loader point, so no state is kept here.
std::int32_t bench_loader(connect_point* point, command* cmd) {
  chunk* record = chunk::of_loader_point(point);
  switch (command_int(cmd, 0)) {
    case msg_chunk_size:
      // Must match what write_chunk puts out in binary: number 4, radius 4, place 12 and list 16
      // bytes, then 4 + 21 for the string, whose 20 characters and closing zero make 21. The total
      // is 61.
      command_set_int(cmd, 1, 4 + 4 + 12 + 16 + 4 + 21);
      return 0;
    case msg_chunk_save:
      // The chunk's id becomes its stored value, so ids 0 to 9999 add up to 49,995,000 in one full
      // read.
      write_chunk(record->owning_file, static_cast<std::int32_t>(record->id));
      return 0;
    default:
      return 0;
  }
}

const char* const search_paths[] = {"", nullptr};

// Owns the temporary folder and the two files under test for the rest of the process. Building it
// changes the working directory, which lets the benchmarks name the files without a path.
struct bench_files {
  std::string folder;
  std::int64_t text_size = 0;
  std::int64_t binary_size = 0;
  bool owns_memory = false;

  bench_files() {
    char pattern[] = "/tmp/vesk_bench_XXXXXX";
    // mkdtemp writes the chosen name over the X characters, so the pattern has to be a writable
    // array.
    if (!mkdtemp(pattern)) std::abort();
    folder = pattern;
    std::filesystem::current_path(folder);
    // The core benchmarks share one executable whose main may have started
    // the memory system already.
    owns_memory = global_memory.child_point.handler == nullptr;
    // Whoever started the memory system also ends it. When another main did, owns_memory stays
    // false and the destructor, which runs after that main has returned, does not end it a second
    // time.
    if (owns_memory) {
      configuration.set_defaults();
      memory_system_init();
    }
    // Registered before the save calls, since the loader supplies the fields that go into both
    // files.
    chunk_type_set_loader(object2_type, bench_loader);
    // The authored directory: the writer fills in every chunk's fields.
    std::string text = "text\r\n";
    for (int i = 0; i < chunk_count; ++i)
      text += "\r\n[chunk]\r\nid=" + std::to_string(i) + "\r\ntype=object2\r\nname=chunk_" + std::to_string(i) + "\r\n";
    std::FILE* out = std::fopen("authored.vesk", "wb");
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
    project_file_control.init();
    project_file* file = project_file_control.add_project_file();
    file->set_name("authored.vesk", search_paths);
    file->read_directory();
    // The directory is read once and saved twice under different names, so both forms hold the
    // same chunks.
    file->set_name_for_write("bench_text.vesk", nullptr);
    file->save(project_file_text);
    file->set_name_for_write("bench_binary.vesk", nullptr);
    file->save(project_file_binary);
    project_file_control.destroy();
    text_size = static_cast<std::int64_t>(std::filesystem::file_size("bench_text.vesk"));
    binary_size = static_cast<std::int64_t>(std::filesystem::file_size("bench_binary.vesk"));
  }
  ~bench_files() {
    if (owns_memory) memory_system_exit();
    // Steps out of the folder first, so that the process is not left in a deleted working
    // directory.
    std::filesystem::current_path("/");
    std::filesystem::remove_all(folder);
  }
};

bench_files& files() {
  // Built on the first call and destroyed at exit. Both benchmarks call files() while forming the
  // arguments of read_everything, so the files are written before any timing starts.
  static bench_files f;
  return f;
}

void read_everything(benchmark::State& state, const char* name, std::int64_t size) {
  std::int64_t sum = 0;
  for (auto _ : state) {
    // The control is set up and destroyed inside the timed loop, so every iteration reads the
    // directory afresh.
    project_file_control.init();
    project_file* file = project_file_control.add_project_file();
    file->set_name(name, search_paths);
    file->read_directory();
    for (std::int32_t id = 0; id < chunk_count; ++id) {
      // Moves to the chunk's data before the reads below; the binary ones depend on starting at
      // its first field.
      open_chunk(get_chunk(file, id));
      std::int32_t value = 0;
      float radius = 0, place[3], list[4];
      char label[34];
      file->read_long("value", &value);
      file->read_float("radius", &radius);
      file->read_vector("place", place);
      file->read_float_list("list", list, 4);
      if (file->form == project_file_text)
        file->read_ascii("label", label, 32);
      else
        file->read_string_binary(label, 33);
      // 64 bits are needed: at 49,995,000 per iteration a 32-bit sum would overflow in the 43rd.
      sum += value;
    }
    project_file_control.destroy();
  }
  benchmark::DoNotOptimize(sum);
  // Counts the whole file per iteration, directory included, not just the field data.
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["chunks"] = chunk_count;
  state.counters["file_bytes"] = static_cast<double>(size);
}

void BM_project_file_read_text(benchmark::State& state) {
  read_everything(state, "bench_text.vesk", files().text_size);
}
void BM_project_file_read_binary(benchmark::State& state) {
  read_everything(state, "bench_binary.vesk", files().binary_size);
}

BENCHMARK(BM_project_file_read_text)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_project_file_read_binary)->Unit(benchmark::kMillisecond);

}  // namespace

// The benchmarks of the core share one executable; the main of another
// benchmark file wins over this one.
__attribute__((weak)) int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // An argument the library does not know ends the program with status 1 before anything is
  // measured.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
