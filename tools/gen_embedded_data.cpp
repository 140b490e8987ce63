// Writes the three embedded data files into a folder (run by the build into
// <build>/generated/resources; nothing of it is kept in the repository):
//
//   build/tools/tool_gen_embedded_data <folder>
//
// The content comes from tools/EmbeddedDataGenerator.h: closed-form designs and fixed
// seeds, so two runs write identical bytes.

#include "tools/EmbeddedDataGenerator.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace
{
    bool writeFile (const std::string& path, const embedded_data_gen::Bytes& bytes)
    {
        FILE* f = std::fopen (path.c_str(), "wb");
        if (f == nullptr)
            return false;
        const bool ok = std::fwrite (bytes.data(), 1, bytes.size(), f) == bytes.size();
        return std::fclose (f) == 0 && ok;
    }
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const auto start = std::chrono::steady_clock::now();
    struct Item { const char* name; embedded_data_gen::Bytes (*make)(); };
    const Item items[] = { { "dl88_ir.bin", embedded_data_gen::makeDlir },
                           { "dl88_noise.bin", embedded_data_gen::makeDlnz },
                           { "ox_tables.bin", embedded_data_gen::makeOxtb } };
    for (const auto& item : items)
    {
        const auto bytes = item.make();
        if (! writeFile (dir + "/" + item.name, bytes))
        {
            std::fprintf (stderr, "cannot write %s/%s\n", dir.c_str(), item.name);
            return 1;
        }
        std::printf ("%s: %zu bytes\n", item.name, bytes.size());
    }
    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    std::printf ("generated in %.2f s\n", seconds);
    return 0;
}
