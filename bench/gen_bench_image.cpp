// vask_gen_bench_image <size in KiB> <out>: writes the synthetic dense image.
#include <cstdio>
#include <cstdlib>

#include "bench/gen_image.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: vask_gen_bench_image <KiB> <out>\n");
    return 2;
  }
  std::vector<uint8_t> img = gen_bench_image((uint32_t)atoi(argv[1]) * 1024);
  FILE* f = fopen(argv[2], "wb");
  if (!f || fwrite(img.data(), 1, img.size(), f) != img.size() || fclose(f) != 0) {
    fprintf(stderr, "vask_gen_bench_image: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
