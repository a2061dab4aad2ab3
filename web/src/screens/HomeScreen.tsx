import type { ReactNode } from "react";
import { GateView } from "../components/GateView";
import { INTRO_TEXT } from "./introText";

function Feature({ name, children }: { name: string; children: ReactNode }) {
  return (
    <div className="field">
      <label>{name}</label>
      {children}
    </div>
  );
}

export function HomeScreen() {
  return (
    <GateView>
      <p className="muted">{INTRO_TEXT}</p>
      <section className="form-section">
        <Feature name="Sincronizar músicas">
          <p className="muted">
            Compara sua pasta de músicas com as playlists do Serato e mostra uma prévia das mudanças
            antes de aplicar. Playlists criadas manualmente no Serato nunca são apagadas ou têm o
            conteúdo alterado — só a posição na lista muda, e somente se a ordenação alfabética
            estiver ativada.
          </p>
        </Feature>
        <Feature name="Crates">
          <p className="muted">
            Mostra a árvore completa das suas crates e subcrates, com a contagem de faixas de cada
            uma, a partir do mesmo resultado da Sincronização.
          </p>
        </Feature>
        <Feature name="Músicas duplicadas">
          <p className="muted">
            Varre uma pasta e agrupa arquivos com o mesmo artista e título, para você escolher quais
            cópias remover (sempre para a lixeira, nunca apagamento definitivo).
          </p>
        </Feature>
        <Feature name="Baixar músicas — YouTube">
          <p className="muted">
            Cole o link de um vídeo e clique em "Analisar" para ver a qualidade real do áudio antes
            de baixar. O MP3 final é gravado no bitrate que corresponde à fonte, em vez de sempre
            usar 320kbps e desperdiçar espaço com um arquivo maior sem nenhum ganho real de
            qualidade.
          </p>
        </Feature>
        <Feature name="Baixar músicas — Spotify">
          <p className="muted">
            Cole o link de uma faixa, álbum ou playlist do Spotify (usado só para identificar a
            música — título, artista, álbum; o Orvale nunca acessa o áudio do Spotify, que é
            protegido). Para cada faixa, a busca acontece assim:
          </p>
          <ol className="about-steps muted">
            <li>
              Se o Soulseek estiver conectado (é opcional — ver Integrações), procura a música lá
              primeiro.
            </li>
            <li>
              Se achar uma versão compatível, baixa ela — priorizando qualidade (FLAC/lossless antes
              de MP3, bitrates maiores antes de menores).
            </li>
            <li>
              Se o Soulseek não estiver conectado, ou não achar nada compatível, busca a mesma faixa
              no YouTube automaticamente, sem precisar colar outro link.
            </li>
          </ol>
          <p className="muted">
            No resultado final, cada faixa mostra de onde ela veio (Soulseek ou YouTube) e a
            qualidade do arquivo baixado.
          </p>
        </Feature>
        <Feature name="Integrações">
          <p className="muted">
            Área central para conectar, testar e desconectar serviços externos. O Soulseek é opcional
            — o app funciona inteiro sem ele. O YouTube está sempre disponível, sem precisar de
            conta.
          </p>
        </Feature>
        <Feature name="Perfil">
          <p className="muted">
            Nome artístico, estilos musicais, tipos de evento e links profissionais, além dos dados
            vindos da sua conta Spotify.
          </p>
        </Feature>
      </section>
    </GateView>
  );
}
