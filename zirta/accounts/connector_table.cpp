/*
 * Holds the fixed list of connectors in one static array and answers two questions about it: the
 * whole list in display order, and the row for one id. Each row pairs a service's addresses, token
 * prefix and texts from account_texts with the function that checks a token against that service.
 * Lookups scan the array, so a row's address stays the same for the program's life.
 */
#include "zirta/accounts/connector_table.h"

#include "zirta/accounts/checks.h"
#include "zirta/accounts/texts.h"

namespace zirta {

namespace {

namespace texts = account_texts;

const ConnectorRow kConnectors[] = {
    {"vercel", "Vercel", "https://api.vercel.com", "https://vercel.com",
     "https://vercel.com/account/tokens", "https://vercel.com/account/tokens", "", "Access Token",
     texts::kHintVercel, texts::kStepsVercel, vercelCheck},
    {"netlify", "Netlify", "https://api.netlify.com", "https://app.netlify.com",
     "https://app.netlify.com/user/applications#personal-access-tokens", "https://app.netlify.com",
     "", "Personal access token", texts::kHintNetlify, texts::kStepsNetlify, netlifyCheck},
    {"github", "GitHub", "https://api.github.com", "https://github.com",
     "https://github.com/settings/personal-access-tokens/new",
     "https://github.com/settings/personal-access-tokens/new", "github_pat_", "Fine-grained token",
     texts::kHintGithub, texts::kStepsGithub, githubCheck},
    {"supabase", "Supabase", "https://api.supabase.com", "https://supabase.com",
     "https://supabase.com/dashboard/account/tokens",
     "https://supabase.com/dashboard/account/tokens", "sbp_", "Access token", texts::kHintSupabase,
     texts::kStepsSupabase, supabaseCheck},
    {"sentry", "Sentry", "https://sentry.io", "https://sentry.io",
     "https://sentry.io/settings/account/api/auth-tokens/", "https://sentry.io", "", "Auth token",
     texts::kHintSentry, texts::kStepsSentry, sentryCheck},
    {"stripe", "Stripe", "https://api.stripe.com", "https://dashboard.stripe.com",
     "https://dashboard.stripe.com/apikeys/create", "https://dashboard.stripe.com/apikeys",
     "rk_live_", texts::kTokenNameStripe, texts::kHintStripe, texts::kStepsStripe, stripeCheck},
    {"cloudflare", "Cloudflare", "https://api.cloudflare.com", "https://dash.cloudflare.com",
     "https://dash.cloudflare.com/profile/api-tokens",
     "https://dash.cloudflare.com/profile/api-tokens", "", "API token", texts::kHintCloudflare,
     texts::kStepsCloudflare, cloudflareCheck},
    {"render", "Render", "https://api.render.com", "https://dashboard.render.com",
     "https://dashboard.render.com/u/settings#api-keys", "https://dashboard.render.com", "rnd_",
     "API key", texts::kHintRender, texts::kStepsRender, renderCheck},
    {"posthog", "PostHog", "https://us.posthog.com", "https://us.posthog.com",
     "https://us.posthog.com/settings/user-api-keys", "https://us.posthog.com", "phx_",
     "Personal API key", texts::kHintPosthog, texts::kStepsPosthog, posthogCheck},
};

}  // namespace

std::span<const ConnectorRow> connectorRows() { return kConnectors; }

// A linear scan with an exact, case-sensitive comparison; the pointer returned points into the
// static array.
const ConnectorRow* connectorRow(std::string_view id) {
  for (const ConnectorRow& row : kConnectors) {
    if (row.id == id) return &row;
  }
  return nullptr;
}

}  // namespace zirta
