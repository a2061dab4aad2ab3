import { ActionButton } from "../../components/ActionButton";
import { TextField } from "../../components/TextField";
import { StepHeading } from "./StepHeading";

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
      <StepHeading>Seu perfil de DJ</StepHeading>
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
        <ActionButton className="primary" disabled={saving} onClick={onContinue}>
          {saving ? "Salvando…" : "Continuar"}
        </ActionButton>
      </section>
    </section>
  );
}
