/*
 * Answers which plans and models exist from fixed tables built into the program. Access is a
 * comparison of ranks: a plan may use a model when it stands at least as high in the plan order as
 * the model's minimum plan. Lookups by alias and the list shown to a plan both read the same
 * catalogue, so a new entry appears in both.
 */
#include "catalogue.hpp"

#include <array>

namespace dovrel::devserver {

namespace {

constexpr std::array<std::string_view, 3> kPlanOrder = {"free", "pro", "max"};

}  // namespace

// The rank is the index in kPlanOrder. An unknown name gives -1, below "free", so a misspelt
// min_plan would open a model to every plan.
int PlanRank(std::string_view name) {
  for (size_t i = 0; i < kPlanOrder.size(); ++i) {
    if (kPlanOrder[i] == name) return static_cast<int>(i);
  }
  return -1;
}

std::optional<api::Plan> FindPlan(std::string_view name) {
  if (name == "free") return api::Plan{"free", "free", 500, 10, {"dovrel-flash"}};
  if (name == "pro") return api::Plan{"pro", "pro", 5000, 60, {"dovrel-flash", "dovrel-think"}};
  if (name == "max") {
    return api::Plan{"max", "max", 20000, 120, {"dovrel-flash", "dovrel-think", "dovrel-pro"}};
  }
  return std::nullopt;
}

const std::vector<CatalogueEntry>& Catalogue() {
  static const std::vector<CatalogueEntry> kModels = {
      {"deepseek-chat", "Fast general model for everyday coding", 128000, 1.0, "free", true, false},
      {"deepseek-reasoner", "Thinks step by step before answering", 128000, 2.0, "pro", true, true},
      {"qwen3-coder", "Large coding model for whole-repository work", 256000, 3.0, "max", true, false},
      {"deepseek-v4", "Next generation model, arriving soon", 256000, 2.5, "pro", false, true},
  };
  return kModels;
}

// The pointer leads into the static catalogue, which is never changed after it is built, so
// callers may keep it.
const CatalogueEntry* FindModel(std::string_view alias) {
  for (const auto& m : Catalogue()) {
    if (m.alias == alias) return &m;
  }
  return nullptr;
}

std::vector<api::Model> ModelsFor(std::string_view plan) {
  std::vector<api::Model> out;
  for (const auto& m : Catalogue()) {
    out.push_back({m.alias, m.description, m.context_window, m.cost_multiplier, m.min_plan,
                   PlanRank(plan) >= PlanRank(m.min_plan), m.available});
  }
  return out;
}

}  // namespace dovrel::devserver
