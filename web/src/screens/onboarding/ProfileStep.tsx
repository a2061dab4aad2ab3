import { TextField } from "../../components/TextField";

interface Props {
  artistName: string;
  styles: string;
  saving: boolean;
  onArtistNameChange: (value: string) => void;
  onStylesChange: (value: string) => void;
  onContinue: () => void;
}

export function ProfileStep(props: Props) {
  const { artistName, styles, saving, onArtistNameChange, onStylesChange, onContinue } = props;
  return (
    <section className="form-section">
      <h3>Seu perfil de DJ</h3>
      <TextField
        label="Nome artístico"
        value={artistName}
        disabled={saving}
        onChange={onArtistNameChange}
      />
      <TextField
        label="Estilos musicais (separados por vírgula)"
        value={styles}
        placeholder="house, techno, open format"
        disabled={saving}
        onChange={onStylesChange}
      />
      <section className="actions">
        <button type="button" className="primary" disabled={saving} onClick={onContinue}>
          {saving ? "Salvando…" : "Continuar"}
        </button>
      </section>
    </section>
  );
}
