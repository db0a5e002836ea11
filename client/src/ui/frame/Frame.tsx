import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { useEstado } from "../../core/comum/estado";
import { useLoja } from "../../core/comum/loja";
import { acompanharConversas, type ListaDeConversas, listaDeConversas } from "../../core/leitura/listaDeConversas";
import { carregarFigurinhas } from "../../core/preferencias/figurinhas";
import { carregarDisponibilidadeDeTraducao } from "../../core/preferencias/traducao";
import { useCamada } from "../comum/camadas";
import { Protecao } from "../comum/Protecao";
import { contarNaoLidas } from "../lista/filtros";
import { Lista } from "../lista/Lista";
import { useAtalhos } from "./atalhos";
import { BoasVindas } from "./BoasVindas";
import { encaixes } from "./encaixes";
import { Trilho } from "./Trilho";

/** The conversation list as the core keeps it, followed while the frame is shown. */
function useConversas(): ListaDeConversas {
  // Before the first paint: the first read then runs in the host while the page paints the empty frame.
  useLayoutEffect(() => acompanharConversas(), []);
  return useLoja(listaDeConversas, (l) => l);
}

export function Frame() {
  const { conversas, carregada } = useConversas();
  const aberta = useEstado((e) => e.aberta);
  const [arquivadas, setArquivadas] = useState(false);
  const [painel, setPainel] = useState(false);
  const [novaConversa, setNovaConversa] = useState(false);
  const [ajustes, setAjustes] = useState(false);
  const campoDeBusca = useRef<HTMLInputElement>(null);

  // What the conversation view offers from its first opening: translation and the sticker packs.
  useEffect(() => {
    void carregarDisponibilidadeDeTraducao();
    void carregarFigurinhas();
  }, []);

  const conversa = useMemo(() => conversas.find((c) => c.id === aberta) ?? null, [conversas, aberta]);
  const naoLidas = useMemo(() => contarNaoLidas(conversas), [conversas]);

  // The view follows the open conversation into or out of the archive.
  const arquivada = conversa === null ? null : conversa.isArchived === true;
  useEffect(() => {
    if (arquivada !== null) setArquivadas(arquivada);
  }, [arquivada]);

  const alternarArquivadas = useCallback(() => setArquivadas((a) => !a), []);
  const alternarPainel = useCallback(() => setPainel((p) => !p), []);
  const fecharPainel = useCallback(() => setPainel(false), []);
  const abrirNovaConversa = encaixes.novaConversa ? () => setNovaConversa(true) : undefined;
  const abrirAjustes = encaixes.ajustes ? () => setAjustes(true) : undefined;

  useAtalhos({
    conversas,
    arquivadas,
    dialogoAberto: novaConversa || ajustes,
    campoDeBusca,
    alternarPainel,
    abrirNovaConversa,
    abrirAjustes,
  });

  const comPainel = painel && conversa !== null;
  useCamada("painel", comPainel, fecharPainel);
  const TelaDaConversa = encaixes.conversa;
  const Painel = encaixes.painel;
  const NovaConversa = encaixes.novaConversa;
  const Ajustes = encaixes.ajustes;
  return (
    <div className={comPainel ? "frame com-painel" : "frame"} data-teste="frame">
      <div className="frame-fundo" aria-hidden="true">
        <span />
        <span />
        <span />
      </div>
      <Protecao reserva={<nav className="trilho vidro arrastavel" />}>
        <Trilho naoLidas={naoLidas} arquivadas={arquivadas} aoMudarVista={setArquivadas} aoAjustes={abrirAjustes} />
      </Protecao>
      <Protecao reserva={<section className="lista vidro" />}>
        <Lista
          conversas={conversas}
          carregada={carregada}
          arquivadas={arquivadas}
          aoAlternarArquivadas={alternarArquivadas}
          aoNovaConversa={abrirNovaConversa}
          campoDeBusca={campoDeBusca}
        />
      </Protecao>
      <main className="frame-conversa">
        <Protecao>
          {conversa === null ? (
            <BoasVindas aoNovaConversa={abrirNovaConversa} />
          ) : (
            TelaDaConversa && <TelaDaConversa conversa={conversa} aoAlternarPainel={alternarPainel} />
          )}
        </Protecao>
      </main>
      {comPainel && (
        <aside className="frame-painel vidro">
          <Protecao>{Painel && conversa && <Painel conversa={conversa} aoFechar={fecharPainel} />}</Protecao>
        </aside>
      )}
      {/* The dialogs open over everything, each on its own flag. */}
      {novaConversa && NovaConversa && <NovaConversa aoFechar={() => setNovaConversa(false)} />}
      {ajustes && Ajustes && <Ajustes aoFechar={() => setAjustes(false)} />}
    </div>
  );
}
