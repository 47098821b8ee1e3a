// A child for the runner's tests:
//   arguments A...   prints each argument between brackets, one a line
//   environment N... prints "N=value" or "N unset" for each name
//   copy             copies standard input to standard output and standard error
//   exit N           ends with exit code N
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        return 2;
    }
    if (std::strcmp(argv[1], "arguments") == 0)
    {
        for (int i = 2; i < argc; ++i)
        {
            std::printf("[%s]\n", argv[i]);
        }
        return 0;
    }
    if (std::strcmp(argv[1], "environment") == 0)
    {
        for (int i = 2; i < argc; ++i)
        {
            const char* const value = std::getenv(argv[i]);
            if (value == nullptr)
            {
                std::printf("%s unset\n", argv[i]);
            }
            else
            {
                std::printf("%s=%s\n", argv[i], value);
            }
        }
        return 0;
    }
    if (std::strcmp(argv[1], "copy") == 0)
    {
        char buffer[1000];
        std::size_t count = 0;
        while ((count = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
        {
            std::fwrite(buffer, 1, count, stdout);
            std::fwrite(buffer, 1, count, stderr);
        }
        return 0;
    }
    if (std::strcmp(argv[1], "exit") == 0 && argc == 3)
    {
        return std::atoi(argv[2]);
    }
    return 2;
}
