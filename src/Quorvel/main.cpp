/*
 * Prints one line with the version and exits with 0.
 */
#include <iostream>

int main()
{
    std::cout << "Quorvel " << QUORVEL_VERSION_TEXT << '\n';
    return 0;
}
