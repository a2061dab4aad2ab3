import { FolderField } from "../../components/FolderField";
import { StepHeading } from "./StepHeading";

interface Props {
  musicPath: string | null;
  seratoPath: string | null;
  onChooseMusic: () => void;
  onChooseSerato: () => void;
  onContinue: () => void;
}

export function FoldersStep(props: Props) {
  const { musicPath, seratoPath, onChooseMusic, onChooseSerato, onContinue } = props;
  return (
    <section className="form-section">
      <StepHeading>Sua biblioteca</StepHeading>
      <FolderField label="Pasta das músicas" path={musicPath} onChoose={onChooseMusic} />
      <FolderField label="Pasta do Serato (_Serato_)" path={seratoPath} onChoose={onChooseSerato} />
      <section className="actions">
        <button type="button" className="primary" onClick={onContinue}>
          Continuar
        </button>
      </section>
    </section>
  );
}
