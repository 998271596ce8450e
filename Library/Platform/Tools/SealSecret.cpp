// dock-seal: reads a secret on standard input and prints its sealed form
// (Base64), the form in which settings keep secrets such as the log upload's
// secret key. Sealed with this user's data-protection key.
#include "Platform/DataProtection.h"

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

int main()
{
    std::string secret((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r'))
        secret.pop_back();
    if (secret.empty()) {
        std::fputs("dock-seal: no secret on standard input\n", stderr);
        return 2;
    }
    const auto sealed = Platform::DataProtection::Protect(QByteArray::fromStdString(secret));
    if (!sealed) {
        std::fprintf(stderr, "dock-seal: %s\n", sealed.error().toUtf8().constData());
        return 1;
    }
    std::puts(sealed->toBase64().constData());
    return 0;
}
