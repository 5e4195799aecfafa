#pragma once
// The root of project classes; it adds nothing to the notifying component.
#include "data/uVnComponent.h"

namespace tessellon {

class TVnCustomProject : public TVnComponent {};

}  // namespace tessellon
