#include "zirta/projects/star_context.h"

#include "zirta/core/clock.h"
#include "zirta/projects/constellations.h"

namespace zirta {

StarContext userStarContext() {
  StarContext context;
  context.projectServices = projectServices(context.home, nowSeconds());
  return context;
}

}  // namespace zirta
