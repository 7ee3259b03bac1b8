#pragma once
// The target value of a load: undefined, a level number, a target path or
// the object that receives the result.

#include <cstdint>
#include <string>

namespace coreplayer {

class SecurityContext;
class URLRequestObject;

struct LoadTarget {
    enum class Kind { Undefined, Level, Path, Object };
    Kind kind = Kind::Undefined;
    int32_t level = 0;
    std::string path;
    URLRequestObject* object = nullptr;

    static LoadTarget ofLevel(int32_t level)
    {
        LoadTarget target;
        target.kind = Kind::Level;
        target.level = level;
        return target;
    }
    static LoadTarget ofPath(std::string path)
    {
        LoadTarget target;
        target.kind = Kind::Path;
        target.path = std::move(path);
        return target;
    }
    static LoadTarget ofObject(URLRequestObject* object)
    {
        LoadTarget target;
        target.kind = Kind::Object;
        target.object = object;
        return target;
    }
    bool isUndefined() const { return kind == Kind::Undefined; }
};

// The loader context of a load: the requesting content's context and the
// check kind: 1 (a data load) and 4 ask the cross-domain rules about the
// final URL, 2 (a movie load) and 3 apply the sandbox rules to it; 2 and 4
// also refuse redirects to script URLs.
struct LoaderContext {
    SecurityContext* context = nullptr;
    int kind = 2;
};

} // namespace coreplayer
