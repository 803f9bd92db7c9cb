/* Times libvips's reduce (Mitchell kernel) on the benchmark page, as bench/compare's peer: the page
 * is decoded into memory first, then each call reduces it and writes the result to memory, which is
 * what makes libvips compute it. One untimed warm-up call, then one line "ms <milliseconds>" per
 * timed call. The operation cache is off so every call computes.
 *
 *   vips_reduce PAGE.ppm WIDTH HEIGHT ITERATIONS THREADS
 */
#include <vips/vips.h>

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double NowMs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

int main(int argc, char** argv)
{
    if (VIPS_INIT(argv[0]))
        vips_error_exit(NULL);
    if (argc != 6) {
        fprintf(stderr, "usage: vips_reduce PAGE.ppm WIDTH HEIGHT ITERATIONS THREADS\n");
        return 2;
    }
    const int width = atoi(argv[2]), height = atoi(argv[3]), iterations = atoi(argv[4]);
    vips_cache_set_max(0);
    vips_concurrency_set(atoi(argv[5]));

    VipsImage* file = vips_image_new_from_file(argv[1], "access", VIPS_ACCESS_SEQUENTIAL, NULL);
    if (!file)
        vips_error_exit(NULL);
    VipsImage* page = vips_image_copy_memory(file);
    if (!page)
        vips_error_exit(NULL);
    const double hshrink = (double)page->Xsize / width, vshrink = (double)page->Ysize / height;

    printf("vips %s threads %d\n", vips_version_string(), vips_concurrency_get());
    for (int i = 0; i <= iterations; ++i) {
        const double start = NowMs();
        VipsImage* out = NULL;
        if (vips_reduce(page, &out, hshrink, vshrink, "kernel", VIPS_KERNEL_MITCHELL, NULL))
            vips_error_exit(NULL);
        size_t size = 0;
        void* pixels = vips_image_write_to_memory(out, &size);
        if (!pixels)
            vips_error_exit(NULL);
        const double stop = NowMs();
        if (out->Xsize != width || out->Ysize != height) {
            fprintf(stderr, "vips made %dx%d, not %dx%d\n", out->Xsize, out->Ysize, width, height);
            return 1;
        }
        g_free(pixels);
        g_object_unref(out);
        if (i > 0)
            printf("ms %.3f\n", stop - start);
    }
    g_object_unref(page);
    g_object_unref(file);
    vips_shutdown();
    return 0;
}
