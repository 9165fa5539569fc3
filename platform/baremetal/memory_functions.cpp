#include <cstring>

// The four block functions that freestanding code may still call, the
// compiler included. Written as string instructions so the compiler cannot
// turn them back into calls to themselves.

extern "C" {

[[gnu::used]] void* memcpy(void* destination, const void* source, size_t count)
{
    void* d = destination;
    asm volatile("cld; rep movsb" : "+D"(d), "+S"(source), "+c"(count) : : "memory");
    return destination;
}

[[gnu::used]] void* memmove(void* destination, const void* source, size_t count)
{
    if (destination <= source || static_cast<const char*>(source) + count <= destination) {
        return memcpy(destination, source, count);
    }
    // The ranges overlap with the destination above: copy from the top down.
    char* d = static_cast<char*>(destination) + count - 1;
    const char* s = static_cast<const char*>(source) + count - 1;
    asm volatile("std; rep movsb; cld" : "+D"(d), "+S"(s), "+c"(count) : : "memory");
    return destination;
}

[[gnu::used]] void* memset(void* destination, int value, size_t count)
{
    void* d = destination;
    asm volatile("cld; rep stosb" : "+D"(d), "+c"(count) : "a"(value) : "memory");
    return destination;
}

[[gnu::used]] int memcmp(const void* left, const void* right, size_t count)
{
    const auto* l = static_cast<const unsigned char*>(left);
    const auto* r = static_cast<const unsigned char*>(right);
    for (size_t i = 0; i < count; ++i) {
        if (l[i] != r[i]) {
            return l[i] < r[i] ? -1 : 1;
        }
    }
    return 0;
}

}  // extern "C"
