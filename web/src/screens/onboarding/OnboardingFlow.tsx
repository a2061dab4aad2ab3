import { useEffect, useRef, useState } from "react";
import { ErrorBanner } from "../../components/ErrorBanner";
import { GateView } from "../../components/GateView";
import { errorText } from "../../core/client";
import {
  connectSoulseek,
  getConfig,
  onSoulseekConnectProgress,
  pickMusicFolder,
  pickSeratoFolder,
  saveConfig,
  splitCommaList,
  updateProfile,
  withProgress,
} from "../../core/commands";
import { chooseSettingsFolder } from "../../core/settingsFolder";
import type {
  AccountUser,
  AppConfig,
  SoulseekConnectProgressPayload,
  UpdateProfileRequest,
} from "../../core/types";
import { FoldersStep } from "./FoldersStep";
import { IntegrationsStep } from "./IntegrationsStep";
import { ProfileStep } from "./ProfileStep";
import { WelcomeStep } from "./WelcomeStep";

type Step = "welcome" | "profile" | "folders" | "integrations";
type FolderKey = "music_library_path" | "serato_library_path";

interface Props {
  user: AccountUser | null;
  onFinished: () => void;
}

export function OnboardingFlow({ user, onFinished }: Props) {
  const [step, setStep] = useState<Step>("welcome");
  const [error, setError] = useState<string | null>(null);
  const [artistName, setArtistName] = useState("");
  const [styles, setStyles] = useState("");
  const [saving, setSaving] = useState(false);
  const settings = useRef<AppConfig | null>(null);
  const [musicPath, setMusicPath] = useState<string | null>(null);
  const [seratoPath, setSeratoPath] = useState<string | null>(null);
  const [soulseekUser, setSoulseekUser] = useState("");
  const [password, setPassword] = useState("");
  const [connecting, setConnecting] = useState(false);
  const [progress, setProgress] = useState<SoulseekConnectProgressPayload[]>([]);
  const [connected, setConnected] = useState(false);
  const [finishing, setFinishing] = useState(false);

  useEffect(() => {
    let current = true;
    setArtistName(user ? (user.artist_name ?? user.display_name ?? "") : "");
    setStyles("");
    getConfig().then(
      (config) => {
        if (!current) return;
        settings.current = config;
        setMusicPath(config.music_library_path);
        setSeratoPath(config.serato_library_path);
      },
      () => {
        // The flow simply goes on without the settings.
      },
    );
    return () => {
      current = false;
    };
  }, [user]);

  async function saveProfile() {
    setError(null);
    setSaving(true);
    const request: UpdateProfileRequest = { music_styles: splitCommaList(styles) };
    const name = artistName.trim();
    if (name) request.artist_name = name;
    try {
      await updateProfile(request);
      setStep("folders");
    } catch (reason) {
      setError(errorText(reason));
    } finally {
      setSaving(false);
    }
  }

  async function chooseFolder(
    pick: () => Promise<string | null>,
    key: FolderKey,
    show: (path: string) => void,
  ) {
    setError(null);
    try {
      await chooseSettingsFolder(settings, pick, key, show);
    } catch (reason) {
      setError(errorText(reason));
    }
  }

  async function connect() {
    const username = soulseekUser.trim();
    if (!username) return;
    setError(null);
    setProgress([]);
    setConnecting(true);
    try {
      await withProgress(
        onSoulseekConnectProgress,
        (payload) => setProgress((list) => [...list, payload]),
        () =>
          connectSoulseek({
            soulseek_username: username,
            soulseek_password: password.trim() || null,
            share_enabled: false,
            share_path: null,
            host: "127.0.0.1",
            port: 5030,
          }),
      );
      setConnected(true);
    } catch (reason) {
      setError(errorText(reason));
    } finally {
      setConnecting(false);
    }
  }

  async function finish() {
    setFinishing(true);
    try {
      // Read again: connect_soulseek may have stored settings since the flow opened.
      const config = await getConfig();
      await saveConfig({ ...config, onboarding_completed: true });
      onFinished();
    } catch (reason) {
      setError(errorText(reason));
      setFinishing(false);
    }
  }

  return (
    <GateView>
      {step === "welcome" && (
        <WelcomeStep user={user} onStart={() => setStep("profile")} />
      )}
      {step === "profile" && (
        <ProfileStep
          artistName={artistName}
          styles={styles}
          saving={saving}
          onArtistNameChange={setArtistName}
          onStylesChange={setStyles}
          onContinue={saveProfile}
        />
      )}
      {step === "folders" && (
        <FoldersStep
          musicPath={musicPath}
          seratoPath={seratoPath}
          onChooseMusic={() => chooseFolder(pickMusicFolder, "music_library_path", setMusicPath)}
          onChooseSerato={() =>
            chooseFolder(pickSeratoFolder, "serato_library_path", setSeratoPath)
          }
          onContinue={() => setStep("integrations")}
        />
      )}
      {step === "integrations" && (
        <IntegrationsStep
          soulseekUser={soulseekUser}
          password={password}
          connecting={connecting}
          connected={connected}
          finishing={finishing}
          progress={progress}
          onSoulseekUserChange={setSoulseekUser}
          onPasswordChange={setPassword}
          onConnect={connect}
          onFinish={finish}
        />
      )}
      <ErrorBanner error={error} />
    </GateView>
  );
}
