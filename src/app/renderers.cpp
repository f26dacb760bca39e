// The GL renderers of the loops.
#include "app/renderers.hpp"

namespace app {

std::unique_ptr<OffscreenGl> make_offscreen_gl(const rt::Assets&, std::string& error) {
    error = "this build has no GL renderer yet";
    return nullptr;
}

}  // namespace app
