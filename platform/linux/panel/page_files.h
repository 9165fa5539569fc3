#pragma once

#include <cstddef>
#include <span>

// The panel's page: its HTML, CSS and JavaScript, built into the program
// from the files in page/ (embed_page.cmake).
struct PageFile {
    const char* path;  // "/panel.js"
    const char* type;  // the Content-Type it is served with
    const unsigned char* bytes;
    std::size_t size;
};

std::span<const PageFile> pageFiles();
