import { MainScreen } from "../components/MainScreen";

export function SearchScreen() {
  return (
    <MainScreen title="Pesquisa">
      <div className="banner">
        <p>
          A pesquisa global pela biblioteca ainda não foi implementada — depende do explorador de
          biblioteca, previsto para uma etapa futura da evolução do Orvale.
        </p>
      </div>
    </MainScreen>
  );
}
