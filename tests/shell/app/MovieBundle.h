/*
 * Writes the smallest bundle these tests need, with the property list and the XML descriptor
 * agreeing on ID, version, root movie and namespace.
 */
#pragma once
// A bundle around one root movie: its Info.plist, its descriptor and
// main.qvx, the application "com.example.<name>".

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace shell::test {

// The name goes into both XML texts unescaped, so it must not contain characters such as "&" or
// "<".
inline void writeMovieBundle(const std::filesystem::path& bundle, const std::string& name, const std::vector<uint8_t>& movie)
{
    // Has to come first, since an output stream does not create folders; this call makes the
    // bundle folder too and accepts one that already exists.
    std::filesystem::create_directories(bundle / "META-INF" / "QRI");
    std::ofstream(bundle / "Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "<key>CFBundleIdentifier</key><string>com.example." << name << "</string>\n"
           "<key>CFBundleShortVersionString</key><string>1.0</string>\n"
           "<key>CTInitialWindowContent</key><string>main.qvx</string>\n"
           "<key>CTNamespaceURI</key><string>http://ns.mirel.com/qri/application/3.9</string>\n</dict>\n</plist>\n";
    std::ofstream(bundle / "META-INF" / "QRI" / "application.xml")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<application xmlns=\"http://ns.mirel.com/qri/application/3.9\">\n"
           "<id>com.example." << name << "</id><versionNumber>1.0</versionNumber><filename>" << name << "</filename>\n"
           "<initialWindow><content>main.qvx</content></initialWindow>\n</application>\n";
    // Binary mode keeps the movie's bytes unchanged on every platform.
    std::ofstream(bundle / "main.qvx", std::ios::binary).write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
}

} // namespace shell::test
