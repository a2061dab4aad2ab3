import { useCallback, useEffect, useRef, useState } from "react";
import { ErrorBanner } from "../components/ErrorBanner";
import { GateView } from "../components/GateView";
import { RetryActions } from "../components/RetryActions";
import { errorText } from "../core/client";
import { bootstrapApp, getConfig } from "../core/commands";
import type { AccountUser, BootstrapResult } from "../core/types";
import { CrateTreeEditor } from "../screens/crates/CrateTreeEditor";
import { DownloadsScreen } from "../screens/downloads/DownloadsScreen";
import { DuplicatesScreen } from "../screens/duplicates/DuplicatesScreen";
import { IntegrationsScreen } from "../screens/integrations/IntegrationsScreen";
import { ProfileScreen } from "../screens/profile/ProfileScreen";
import { SettingsScreen } from "../screens/settings/SettingsScreen";
import { SyncScreen } from "../screens/sync/SyncScreen";
import { HomeScreen } from "../screens/HomeScreen";
import { LibraryScreen } from "../screens/LibraryScreen";
import { LoginScreen } from "../screens/LoginScreen";
import { MaintenanceScreen } from "../screens/MaintenanceScreen";
import { OnboardingFlow } from "../screens/onboarding/OnboardingFlow";
import { SearchScreen } from "../screens/SearchScreen";
import { TermsScreen } from "../screens/TermsScreen";
import { UpdateScreen } from "../screens/UpdateScreen";
import { AppLayout } from "./AppLayout";
import type { RouteKey } from "./routes";
import type { StatusRecord } from "./startupStatus";

interface RouteInputs {
  user: AccountUser | null;
  navigate: (route: RouteKey) => void;
  recheck: () => void;
  profileSaved: boolean;
  onProfileSaved: () => void;
}

function routeScreen(route: RouteKey, inputs: RouteInputs) {
  const { user, navigate, recheck } = inputs;
  switch (route) {
    case "home":
      return <HomeScreen />;
    case "library":
      return <LibraryScreen />;
    case "search":
      return <SearchScreen />;
    case "sync":
      return <SyncScreen onOpenSettings={() => navigate("settings")} />;
    case "download":
      return <DownloadsScreen onOpenSettings={() => navigate("settings")} />;
    case "duplicates":
      return <DuplicatesScreen />;
    case "integrations":
      return <IntegrationsScreen />;
    case "profile":
      return <ProfileScreen user={user} saved={inputs.profileSaved} onUpdated={inputs.onProfileSaved} />;
    case "settings":
      return <SettingsScreen onLoggedOut={recheck} />;
    case "crates":
      return <CrateTreeEditor onOpenSync={() => navigate("sync")} />;
  }
}

export function AppRoot() {
  const [route, setRoute] = useState<RouteKey>("home");
  const [state, setState] = useState<StatusRecord>({ status: "loading" });
  const [bootstrap, setBootstrap] = useState<BootstrapResult | null>(null);
  // A profile save's confirmation, carried across the check the save starts
  // to the profile screen that check brings back; any other move drops it.
  const [profileSaved, setProfileSaved] = useState(false);
  // Only the latest check may set the status; an older one still pending is ignored.
  const checkRun = useRef(0);

  const runCheck = useCallback(async () => {
    const run = ++checkRun.current;
    const settle = (next: StatusRecord) => {
      if (run === checkRun.current) setState(next);
    };
    setState({ status: "loading" });
    try {
      const result = await bootstrapApp();
      if (run !== checkRun.current) return;
      setBootstrap(result);
      if (!result.service.available) return settle({ status: "maintenance" });
      if (result.version_check?.mandatory) return settle({ status: "update-required" });
      if (result.user === null) return settle({ status: "login" });
      if (result.terms_acceptance_required) return settle({ status: "terms" });
      const config = await getConfig();
      if (!config.onboarding_completed) return settle({ status: "onboarding" });
      if (result.version_check?.update_available) return settle({ status: "optional-update" });
      settle({ status: "ready" });
    } catch (reason) {
      settle({ status: "error", message: errorText(reason) });
    }
  }, []);

  useEffect(() => {
    void runCheck();
  }, [runCheck]);

  const recheck = () => {
    setProfileSaved(false);
    void runCheck();
  };
  const onProfileSaved = () => {
    setProfileSaved(true);
    void runCheck();
  };
  const navigate = (next: RouteKey) => {
    setProfileSaved(false);
    setRoute(next);
  };

  switch (state.status) {
    case "loading":
      return (
        <GateView>
          <p className="muted">Carregando…</p>
        </GateView>
      );
    case "error":
      return (
        <GateView>
          <ErrorBanner error={state.message} />
          <RetryActions onRetry={recheck} />
        </GateView>
      );
    case "maintenance":
      return (
        <MaintenanceScreen
          message={bootstrap?.service.maintenance_message ?? null}
          onRetry={recheck}
        />
      );
    case "update-required":
      return <UpdateScreen versionCheck={bootstrap!.version_check!} mandatory={true} />;
    case "login":
      return <LoginScreen config={bootstrap?.config ?? null} onLoggedIn={recheck} />;
    case "terms":
      return <TermsScreen config={bootstrap?.config ?? null} onAccepted={recheck} />;
    case "onboarding":
      return <OnboardingFlow user={bootstrap?.user ?? null} onFinished={recheck} />;
    case "optional-update":
      return (
        <UpdateScreen
          versionCheck={bootstrap!.version_check!}
          mandatory={false}
          onContinue={() => setState({ status: "ready" })}
        />
      );
    case "ready":
      return (
        <AppLayout active={route} onNavigate={navigate}>
          {routeScreen(route, {
            user: bootstrap?.user ?? null,
            navigate,
            recheck,
            profileSaved,
            onProfileSaved,
          })}
        </AppLayout>
      );
  }
}
