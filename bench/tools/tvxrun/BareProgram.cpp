// The start-up anchor: a C++ program linked the default way (the shared C++
// library), which reads its arguments into a string and exits.

#include <string>

int main(int argc, char** argv)
{
    std::string name(argc > 0 ? argv[0] : "");
    return name.empty() ? 1 : 0;
}
