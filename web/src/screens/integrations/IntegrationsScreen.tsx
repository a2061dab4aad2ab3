import { useEffect, useState } from "react";
import { LoadingText } from "../../components/LoadingText";
import { MainScreen } from "../../components/MainScreen";
import { errorText } from "../../core/client";
import {
  connectSoulseek,
  disconnectSoulseek,
  getConfig,
  getCredentialsStatus,
  onSoulseekConnectProgress,
  pickDownloadFolder,
  pickSharedFolder,
  saveConfig,
  testSoulseekConnection,
  withProgress,
} from "../../core/commands";
import type { CredentialsStatus, SoulseekConnectProgressPayload } from "../../core/types";
import { connectRequest, INVALID_PORT, parsePort, type SoulseekForm } from "./connectRequest";
import { SoulseekSection, type ScreenError } from "./SoulseekSection";

export function IntegrationsScreen() {
  const [loaded, setLoaded] = useState(false);
  const [credentials, setCredentials] = useState<CredentialsStatus | null>(null);
  const [editingPassword, setEditingPassword] = useState(false);
  const [form, setForm] = useState<SoulseekForm>({
    user: "",
    password: "",
    sharing: false,
    sharedPath: null,
    host: "127.0.0.1",
  });
  const [port, setPort] = useState("5030");
  const [downloadPath, setDownloadPath] = useState<string | null>(null);
  const [connecting, setConnecting] = useState(false);
  const [testing, setTesting] = useState(false);
  const [disconnecting, setDisconnecting] = useState(false);
  const [testResult, setTestResult] = useState<"ok" | "failed" | null>(null);
  // Until the next action: the word that the disconnect went through.
  const [disconnected, setDisconnected] = useState(false);
  const [progress, setProgress] = useState<SoulseekConnectProgressPayload[]>([]);
  const [connectError, setConnectError] = useState<string | null>(null);
  // One message for the screen, shown beside the action it answers.
  const [error, setScreenError] = useState<ScreenError | null>(null);
  const setError = (text: string | null, at: ScreenError["at"] = "actions") =>
    setScreenError(text === null ? null : { text, at });

  useEffect(() => {
    let current = true;
    const ignore = () => {
      // Failures of the first reads are not reported.
    };
    getConfig().then((config) => {
      if (!current) return;
      setForm((shown) => ({
        ...shown,
        user: config.soulseek_username ?? "",
        host: config.slskd_host,
        sharing: config.soulseek_share_enabled,
        sharedPath: config.soulseek_share_path,
      }));
      setPort(String(config.slskd_port));
      setDownloadPath(config.download_destination_path);
      setLoaded(true);
    }, ignore);
    getCredentialsStatus().then((status) => {
      if (!current) return;
      setCredentials(status);
      setEditingPassword(!status.soulseek_password_set);
    }, ignore);
    return () => {
      current = false;
    };
  }, []);

  async function connect() {
    const portNumber = parsePort(port);
    if (portNumber === null) {
      setError(INVALID_PORT);
      return;
    }
    const request = connectRequest(form, portNumber);
    setError(null);
    setDisconnected(false);
    setConnectError(null);
    setProgress([]);
    setTestResult(null);
    setConnecting(true);
    try {
      await withProgress(
        onSoulseekConnectProgress,
        (payload) => setProgress((list) => [...list, payload]),
        async () => {
          await connectSoulseek(request);
          setForm((shown) => ({ ...shown, password: "" }));
          setEditingPassword(false);
          setCredentials(await getCredentialsStatus());
        },
      );
    } catch (reason) {
      setConnectError(errorText(reason));
    } finally {
      setConnecting(false);
    }
  }

  async function test() {
    setError(null);
    setDisconnected(false);
    setTestResult(null);
    setTesting(true);
    try {
      await testSoulseekConnection();
      setTestResult("ok");
    } catch (reason) {
      setTestResult("failed");
      setError(errorText(reason));
    } finally {
      setTesting(false);
    }
  }

  async function disconnect() {
    setError(null);
    setDisconnected(false);
    setDisconnecting(true);
    try {
      await disconnectSoulseek();
      setDisconnected(true);
      setTestResult(null);
      setProgress([]);
      // The core deleted the stored password, whatever the re-read says.
      setEditingPassword(true);
      setCredentials(await getCredentialsStatus());
    } catch (reason) {
      setError(errorText(reason));
    } finally {
      setDisconnecting(false);
    }
  }

  async function chooseDownload() {
    setError(null);
    try {
      const path = await pickDownloadFolder();
      if (path === null) return;
      // Read again: a connect may have stored Soulseek settings since the screen opened.
      const config = await getConfig();
      const next = { ...config, download_destination_path: path };
      setDownloadPath(path);
      await saveConfig(next);
    } catch (reason) {
      setError(errorText(reason), "download-folder");
    }
  }

  async function chooseShared() {
    setError(null);
    try {
      const path = await pickSharedFolder();
      if (path !== null) setForm((shown) => ({ ...shown, sharedPath: path }));
    } catch (reason) {
      setError(errorText(reason), "shared-folder");
    }
  }

  if (!loaded) {
    return (
      <MainScreen title="Integrações">
        <LoadingText />
      </MainScreen>
    );
  }

  return (
    <MainScreen title="Integrações">
      <SoulseekSection
        form={form}
        port={port}
        downloadPath={downloadPath}
        showStoredPassword={!editingPassword && credentials?.soulseek_password_set === true}
        connecting={connecting}
        testing={testing}
        disconnecting={disconnecting}
        testOk={testResult === "ok"}
        disconnected={disconnected}
        progress={progress}
        connectError={connectError}
        screenError={error}
        onFormChange={(change) => setForm((shown) => ({ ...shown, ...change }))}
        onPortChange={setPort}
        onEditPassword={() => setEditingPassword(true)}
        onChooseDownload={chooseDownload}
        onChooseShared={chooseShared}
        onConnect={connect}
        onTest={test}
        onDisconnect={disconnect}
      />
      <section className="form-section">
        <h3>YouTube</h3>
        <p className="muted">
          Sempre disponível, sem necessidade de conta ou configuração. Usado como busca por link
          direto e como alternativa automática quando uma faixa do Spotify não é encontrada no
          Soulseek.
        </p>
        <div className="path-row">
          <span>Disponível ✓</span>
        </div>
      </section>
      <section className="form-section">
        <h3>Mais integrações</h3>
        <p className="muted">
          Novas plataformas de busca e download aparecerão aqui conforme forem adicionadas.
        </p>
      </section>
    </MainScreen>
  );
}
