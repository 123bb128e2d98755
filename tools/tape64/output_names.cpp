#include "output_names.h"

namespace c64::tape64 {

P00Target splitP00Target(std::string_view value) {
#ifdef _WIN32
    std::size_t at = value.find_last_of("/\\");
#else
    std::size_t at = value.rfind('/');
    if (at == std::string_view::npos) {
        at = value.rfind('\\');
    }
#endif
    if (at == std::string_view::npos) {
        return {".", std::string(value)};
    }
    std::string folder(value.substr(0, at));
    if (folder.empty()) {
        folder.assign(1, value.front());  // the root folder
    }
    return {folder, std::string(value.substr(at + 1))};
}

}  // namespace c64::tape64
