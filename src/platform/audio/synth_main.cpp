// trapspeed-synth: writes every generated game clip as a WAV file into a folder
// (assets/Audio in the repository).
#include <cstdio>
#include <filesystem>
#include <string>

#include <CLI/CLI.hpp>

#include "platform/audio/synth.h"

int main(int argc, char** argv) {
    CLI::App app{"Generates the game's sound clips as 16-bit mono WAV files."};
    std::string out = "assets/Audio";
    bool list = false;
    app.add_option("--out,-o", out, "folder to write the clips into");
    app.add_flag("--list", list, "print the clips with their lengths and loop flags only");
    // This macro returns from main by itself, with the parser's exit code, after --help or a bad
    // argument.
    CLI11_PARSE(app, argc, argv);

    // The clips are synthesised even for --list, because the printed lengths come from the
    // finished samples.
    const auto clips = ts::synth::gameClips();
    std::error_code ec;
    if (!list) std::filesystem::create_directories(out, ec);
    std::size_t total = 0;
    for (const auto& c : clips) {
        std::printf("%-14s %5.2f s  %s\n", c.name.c_str(), c.clip.length(),
                    c.loop ? "loop" : "one-shot");
        if (list) continue;
        std::string error;
        const auto file = std::filesystem::path(out) / (c.name + ".wav");
        if (!ts::writeWav(file, c.clip, error)) {
            // The first failed write ends the run with exit code 1; clips written earlier stay in
            // the folder.
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        // 44 bytes of WAV header plus 2 bytes per mono sample: a 1 s clip counts as 44 + 44100 =
        // 44144 bytes.
        total += 44 + c.clip.samples.size() * 2;
    }
    if (!list)
        std::printf("%zu clips, %zu bytes, written to %s\n", clips.size(), total, out.c_str());
    return 0;
}
