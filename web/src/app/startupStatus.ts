export type StatusRecord =
  | { status: "loading" }
  | { status: "error"; message: string }
  | { status: "maintenance" }
  | { status: "update-required" }
  | { status: "login" }
  | { status: "terms" }
  | { status: "onboarding" }
  | { status: "optional-update" }
  | { status: "ready" };
