// Buffers of shared memory: an anonymous file we map and the compositor
// maps too, one per buffer.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/wayland/wayland_driver.h"

namespace host::wayland {

namespace {
const wl_buffer_listener kBufferListener = {
    [](void*, wl_buffer* buffer) { Instance().OnBufferReleased(buffer); },
};
}  // namespace

bool MakeShmBuffer(wl_shm* shm, ShmBuffer& buffer, int width, int height) {
    buffer = ShmBuffer{};
    if (width <= 0 || height <= 0) return false;
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
    const int fd = memfd_create("pm-window", MFD_CLOEXEC);
    if (fd < 0) return false;
    int grown = 0;
    do grown = ftruncate(fd, off_t(bytes));
    while (grown < 0 && errno == EINTR);
    void* mapped = grown == 0 ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    if (mapped == MAP_FAILED) {
        close(fd);
        return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, int(bytes));
    buffer.buffer = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_ARGB8888);
    // The buffer keeps the pool's memory; the pool and our descriptor can go.
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_buffer_add_listener(buffer.buffer, &kBufferListener, nullptr);
    buffer.pixels = static_cast<std::uint32_t*>(mapped);
    buffer.bytes = bytes;
    buffer.width = width, buffer.height = height;
    buffer.allStale = true;
    return true;
}

void DropShmBuffer(ShmBuffer& buffer) {
    if (buffer.buffer) wl_buffer_destroy(buffer.buffer);
    if (buffer.pixels) munmap(buffer.pixels, buffer.bytes);
    buffer = ShmBuffer{};
}

}  // namespace host::wayland
