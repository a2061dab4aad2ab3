import { useEffect, useRef, useState } from "react";
import { ErrorBanner } from "../../components/ErrorBanner";
import { FolderField } from "../../components/FolderField";
import { LoadingText } from "../../components/LoadingText";
import { MainScreen } from "../../components/MainScreen";
import { errorText } from "../../core/client";
import {
  accountLogout,
  getConfig,
  pickDownloadFolder,
  pickMusicFolder,
  pickSeratoFolder,
} from "../../core/commands";
import { chooseSettingsFolder, type SettingsFolderKey } from "../../core/settingsFolder";
import type { AppConfig } from "../../core/types";
import { ActionButton } from "../../components/ActionButton";

interface Props {
  onLoggedOut: () => void;
}

export function SettingsScreen({ onLoggedOut }: Props) {
  const settings = useRef<AppConfig | null>(null);
  const [paths, setPaths] = useState<Record<SettingsFolderKey, string | null> | null>(null);
  const [leaving, setLeaving] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let current = true;
    getConfig().then(
      (config) => {
        if (!current) return;
        settings.current = config;
        setPaths({
          music_library_path: config.music_library_path,
          serato_library_path: config.serato_library_path,
          download_destination_path: config.download_destination_path,
        });
      },
      () => {
        // The screen stays without its settings.
      },
    );
    return () => {
      current = false;
    };
  }, []);

  async function choose(pick: () => Promise<string | null>, key: SettingsFolderKey) {
    setError(null);
    try {
      await chooseSettingsFolder(settings, pick, key, (path) =>
        setPaths((shown) => (shown ? { ...shown, [key]: path } : shown)),
      );
    } catch (reason) {
      setError(errorText(reason));
    }
  }

  async function logOut() {
    setLeaving(true);
    try {
      await accountLogout();
    } catch {
      // The start-up check decides what follows.
    }
    setLeaving(false);
    onLoggedOut();
  }

  if (paths === null) {
    return (
      <MainScreen title="Configurações">
        <LoadingText />
      </MainScreen>
    );
  }

  return (
    <MainScreen title="Configurações">
      <section className="form-section">
        <h3>Pastas</h3>
        <FolderField
          label="Pasta das músicas"
          path={paths.music_library_path}
          onChoose={() => choose(pickMusicFolder, "music_library_path")}
        />
        <FolderField
          label="Pasta do Serato (_Serato_)"
          path={paths.serato_library_path}
          onChoose={() => choose(pickSeratoFolder, "serato_library_path")}
        />
        <FolderField
          label="Pasta de destino dos downloads"
          path={paths.download_destination_path}
          onChoose={() => choose(pickDownloadFolder, "download_destination_path")}
        />
      </section>
      <section className="form-section">
        <h3>Conta</h3>
        <p className="muted">
          Você está conectado com sua conta Spotify. Ao sair, sua sessão é encerrada e você volta
          para a tela de login — vai precisar entrar de novo para usar o Orvale.
        </p>
        <div className="path-row">
          <span>Conectado ✓</span>
          <ActionButton disabled={leaving} onClick={logOut}>
            {leaving ? "Saindo…" : "Sair da conta"}
          </ActionButton>
        </div>
      </section>
      <ErrorBanner error={error} />
    </MainScreen>
  );
}
