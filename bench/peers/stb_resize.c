/* Times stb_image_resize (Mitchell filter, 3 channels of 8 bits) on the benchmark page, as
 * bench/compare's peer. One untimed warm-up call, then one line "ms <milliseconds>" per timed
 * call. Single-threaded (the library has no threads).
 *
 *   stb_resize PAGE.ppm WIDTH HEIGHT ITERATIONS
 */
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double NowMs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

/* A binary PPM with maxval 255 and single spaces/newlines between header fields, as
 * folivant_resample_timer writes it. */
static unsigned char* ReadPpm(const char* path, int* width, int* height)
{
    FILE* f = fopen(path, "rb");
    int maxval = 0;
    if (!f || fscanf(f, "P6 %d %d %d", width, height, &maxval) != 3 || maxval != 255 || fgetc(f) == EOF) {
        fprintf(stderr, "cannot read %s\n", path);
        exit(1);
    }
    const size_t size = (size_t)*width * *height * 3;
    unsigned char* pixels = malloc(size);
    if (!pixels || fread(pixels, 1, size, f) != size) {
        fprintf(stderr, "short read from %s\n", path);
        exit(1);
    }
    fclose(f);
    return pixels;
}

int main(int argc, char** argv)
{
    if (argc != 5) {
        fprintf(stderr, "usage: stb_resize PAGE.ppm WIDTH HEIGHT ITERATIONS\n");
        return 2;
    }
    int srcWidth = 0, srcHeight = 0;
    unsigned char* page = ReadPpm(argv[1], &srcWidth, &srcHeight);
    const int width = atoi(argv[2]), height = atoi(argv[3]), iterations = atoi(argv[4]);
    unsigned char* out = malloc((size_t)width * height * 3);
    printf("stb_image_resize threads 1\n");
    for (int i = 0; i <= iterations; ++i) {
        const double start = NowMs();
        if (!stbir_resize_uint8_generic(page, srcWidth, srcHeight, 0, out, width, height, 0, 3,
                                        STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_REFLECT, STBIR_FILTER_MITCHELL,
                                        STBIR_COLORSPACE_LINEAR, NULL)) {
            fprintf(stderr, "stbir_resize failed\n");
            return 1;
        }
        const double stop = NowMs();
        if (i > 0)
            printf("ms %.3f\n", stop - start);
    }
    free(out);
    free(page);
    return 0;
}
