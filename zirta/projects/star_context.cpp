/*
 * Starts from withAccounts() and adds the services of the home's projects, computed at the current
 * time.
 */
#include "zirta/projects/star_context.h"

#include "zirta/accounts/account_stars.h"
#include "zirta/core/clock.h"
#include "zirta/projects/constellations.h"

namespace zirta {

StarContext userStarContext() {
  StarContext context = withAccounts();
  context.projectServices = projectServices(context.home, nowSeconds());
  return context;
}

}  // namespace zirta
