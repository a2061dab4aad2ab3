import { useEffect, useRef, useState } from "react";
import { ActionButton } from "../../components/ActionButton";
import { useTakeFallenFocus } from "../../components/useTakeFallenFocus";
import { ErrorBanner } from "../../components/ErrorBanner";
import { LoadingText } from "../../components/LoadingText";
import { MainScreen } from "../../components/MainScreen";
import { SuccessBanner } from "../../components/SuccessBanner";
import { TextField } from "../../components/TextField";
import { errorText } from "../../core/client";
import { updateProfile } from "../../core/commands";
import type { AccountUser } from "../../core/types";
import { formFromUser, requestFromForm, type ProfileForm } from "./profileForm";
import { ReadOnlyField } from "./ReadOnlyField";

interface Props {
  user: AccountUser | null;
  /** True when this screen comes back after its own successful save. */
  saved?: boolean;
  onUpdated: () => void;
}

type InputSpec = { key: keyof ProfileForm; label: string; placeholder?: string };

const DJ_INPUTS: InputSpec[] = [
  { key: "artist_name", label: "Nome artístico" },
  { key: "city", label: "Cidade" },
  { key: "bio", label: "Biografia" },
  {
    key: "music_styles",
    label: "Estilos musicais (separados por vírgula)",
    placeholder: "house, techno, open format",
  },
  {
    key: "event_types",
    label: "Tipos de evento (separados por vírgula)",
    placeholder: "casamento, clube, corporativo",
  },
];

const LINK_INPUTS: InputSpec[] = [
  { key: "link_instagram", label: "Instagram", placeholder: "https://instagram.com/..." },
  { key: "link_soundcloud", label: "SoundCloud", placeholder: "https://soundcloud.com/..." },
  { key: "link_mixcloud", label: "Mixcloud", placeholder: "https://mixcloud.com/..." },
  { key: "link_youtube", label: "YouTube", placeholder: "https://youtube.com/..." },
  { key: "link_website", label: "Site pessoal", placeholder: "https://..." },
];

export function ProfileScreen({ user, saved: savedBefore = false, onUpdated }: Props) {
  const [form, setForm] = useState<ProfileForm | null>(() => (user ? formFromUser(user) : null));
  const [saving, setSaving] = useState(false);
  const [saved, setSaved] = useState(savedBefore);
  const [error, setError] = useState<string | null>(null);
  // The save's check draws the screen anew: the keyboard comes back to its button.
  const saveButton = useRef<HTMLButtonElement>(null);
  useTakeFallenFocus(saveButton, savedBefore && form !== null);

  useEffect(() => {
    if (user) setForm(formFromUser(user));
  }, [user]);

  if (!user || !form) {
    return (
      <MainScreen title="Perfil">
        <LoadingText />
      </MainScreen>
    );
  }

  async function save(current: ProfileForm) {
    setError(null);
    setSaved(false);
    setSaving(true);
    try {
      await updateProfile(requestFromForm(current));
      setSaved(true);
      onUpdated();
    } catch (reason) {
      setError(errorText(reason));
    } finally {
      setSaving(false);
    }
  }

  const inputs = (specs: InputSpec[]) =>
    specs.map(({ key, label, placeholder }) => (
      <TextField
        key={key}
        label={label}
        value={form[key]}
        placeholder={placeholder}
        disabled={saving}
        onChange={(value) => setForm((shown) => (shown ? { ...shown, [key]: value } : shown))}
      />
    ));

  return (
    <MainScreen title="Perfil">
      <section className="form-section">
        <h3>Dados do Spotify</h3>
        <p className="muted">Vêm da sua conta Spotify e são atualizados automaticamente a cada login.</p>
        <div className="path-row">
          {user.avatar_url && (
            <img
              src={user.avatar_url}
              alt={user.display_name ?? ""}
              width={48}
              height={48}
              style={{ borderRadius: "50%", objectFit: "cover" }}
            />
          )}
        </div>
        <ReadOnlyField label="Nome" value={user.display_name} />
        <ReadOnlyField label="E-mail" value={user.email} />
        <ReadOnlyField label="País" value={user.country} />
      </section>
      <section className="form-section">
        <h3>Perfil de DJ</h3>
        {inputs(DJ_INPUTS)}
      </section>
      <section className="form-section">
        <h3>Links profissionais</h3>
        {inputs(LINK_INPUTS)}
      </section>
      <section className="actions">
        <ActionButton ref={saveButton} className="primary" disabled={saving} onClick={() => save(form)}>
          {saving ? "Salvando…" : "Salvar perfil"}
        </ActionButton>
      </section>
      {saved && error === null && <SuccessBanner>Perfil salvo com sucesso.</SuccessBanner>}
      <ErrorBanner error={error} />
    </MainScreen>
  );
}
