// Stand-in for the serial flash loader. Environment:
//   KOLIX_FLASH_STANDIN_RECORD  file that receives the arguments, one per line
//   KOLIX_FLASH_STANDIN_OUTPUT  bytes written to standard output as they are (may lack a
//                               final newline, may be empty); unset: one result line
//   KOLIX_FLASH_STANDIN_EXIT    exit code (default 0)
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (const char* record = std::getenv("KOLIX_FLASH_STANDIN_RECORD")) {
        if (std::FILE* file = std::fopen(record, "w")) {
            for (int i = 1; i < argc; ++i) {
                std::fprintf(file, "%s\n", argv[i]);
            }
            std::fclose(file);
        }
    }
    if (const char* output = std::getenv("KOLIX_FLASH_STANDIN_OUTPUT")) {
        std::fputs(output, stdout);
    } else {
        std::fputs("Connecting to boot loader...\nFirmware update finished.\n", stdout);
    }
    std::fflush(stdout);
    const char* code = std::getenv("KOLIX_FLASH_STANDIN_EXIT");
    return code != nullptr ? std::atoi(code) : 0;
}
