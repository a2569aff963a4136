// The plans and the model catalogue the reference service offers. The
// catalogue deliberately mixes models the default plan may use, models that
// need a higher plan, and a model that is announced but not yet served, so
// every branch of the client's plan gating can be seen.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records.hpp"

namespace dovrel::devserver {

struct CatalogueEntry {
  std::string alias;
  std::string description;
  int64_t context_window = 0;
  double cost_multiplier = 1.0;
  std::string min_plan;
  bool available = true;
  bool reasoning = false;  // streams reasoning text before the answer
};

/// The plan record of a plan name; nullopt for an unknown name.
std::optional<api::Plan> FindPlan(std::string_view name);

/// Plans in ascending order: free < pro < max.
int PlanRank(std::string_view name);

const std::vector<CatalogueEntry>& Catalogue();
const CatalogueEntry* FindModel(std::string_view alias);

/// The catalogue as the given plan sees it (`Allowed` filled in).
std::vector<api::Model> ModelsFor(std::string_view plan);

}  // namespace dovrel::devserver
