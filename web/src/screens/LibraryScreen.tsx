import { MainScreen } from "../components/MainScreen";

export function LibraryScreen() {
  return (
    <MainScreen title="Biblioteca">
      <div className="banner">
        <p>
          O explorador completo da biblioteca musical (pesquisa, filtros, metadados, favoritos)
          ainda não foi implementado — faz parte de uma etapa futura da evolução do Orvale. Por
          enquanto, use Sincronização para atualizar suas playlists no Serato e Crates para
          visualizar a árvore de crates atual.
        </p>
      </div>
    </MainScreen>
  );
}
