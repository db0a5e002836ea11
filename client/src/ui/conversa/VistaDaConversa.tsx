import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { avisar } from "../../core/alertas/avisos";
import { useEstado } from "../../core/comum/estado";
import { tirarMarcaDeNaoLida } from "../../core/envio/operacoes";
import { anunciarConversaAberta } from "../../core/leitura/conversaAberta";
import type { Mensagem, Registro } from "../../registros";
import type { Conversa } from "../../registros/conversa";
import type { OpcoesDosArquivos } from "../arquivos/DialogoDeArquivos";
import { DialogoDeArquivos } from "../arquivos/DialogoDeArquivos";
import { Protecao } from "../comum/Protecao";
import { Visualizador } from "../visualizador/Visualizador";
import { AreaDeEscrita } from "./AreaDeEscrita";
import { BarraDeBusca } from "./BarraDeBusca";
import { BotaoDoFim } from "./BotaoDoFim";
import { Cabecalho } from "./Cabecalho";
import { Coluna } from "./Coluna";
import { itensDaColuna, novasDosOutros } from "./itens";
import { usePilulasDoDia } from "./pilulas";
import { fimDoModoLento, regrasDa } from "./regras";
import { CamadaDeSoltura, CamadaPreparando, useSoltura } from "./soltura";
import { useAcoes } from "./useAcoes";
import { useAnuncioDeNovas } from "./useAnuncioDeNovas";
import { useArquivosPendentes } from "./useArquivosPendentes";
import { useLeitura } from "./useLeitura";
import { useMensagens } from "./useMensagens";
import { useRolagem } from "./useRolagem";
import { useTeclasDaColuna } from "./useTeclasDaColuna";
import { useVisualizador } from "./useVisualizador";
import { useVistasDoCanal } from "./vistas";
import "./conversa.css";

const DESTAQUE_MS = 1600;
// A message a search opened on stays marked this long, its fade included.
const DESTACADA_MS = 2600;

interface Props {
  conversa: Conversa;
  aoAlternarPainel: () => void;
}

function nomesDosMembros(c: Conversa): string[] {
  const membros = Array.isArray(c.members) ? (c.members as Registro[]) : [];
  return membros
    .map((m) => (typeof m?.user === "object" && m.user !== null ? (m.user as Registro).name : null))
    .filter((n): n is string => typeof n === "string" && n !== "");
}

function Vista({ conversa: c, aoAlternarPainel }: Props) {
  const eu = useEstado((e) => e.eu?.id ?? "");
  const { lista, inicio, carregando, midia, aoVivo, alvo, carregarAntigas, carregarNovas, voltarAoVivo } = useMensagens(
    c.id,
  );
  // Fixed when the view opens, so the divider stays where it was while the new messages are read.
  const [ancora] = useState(() =>
    (c.unreadCount ?? 0) > 0 ? (typeof c.lastReadMessageId === "number" ? c.lastReadMessageId : 0) : null,
  );
  const [resposta, setResposta] = useState<Mensagem | null>(null);
  const [edicao, setEdicao] = useState<Mensagem | null>(null);
  const [destaque, setDestaque] = useState<number | null>(null);
  const relogioDoDestaque = useRef<ReturnType<typeof setTimeout> | null>(null);
  const [destacada, setDestacada] = useState<number | null>(null);
  const relogioDaDestacada = useRef<ReturnType<typeof setTimeout> | null>(null);
  const [buscaAberta, setBuscaAberta] = useState(false);
  const [focarBusca, setFocarBusca] = useState(0);

  const regras = useMemo(() => regrasDa(c), [c]);
  const itens = useMemo(() => itensDaColuna(lista, ancora, eu), [lista, ancora, eu]);
  const rolagem = useRolagem(itens, lista, eu, { carregarAntigas, carregarNovas, voltarAoVivo, aoVivo });
  const desenhados = rolagem.desenhados;
  const teclas = useTeclasDaColuna(rolagem.ref);

  useEffect(() => {
    anunciarConversaAberta(c.id);
    return () => anunciarConversaAberta(null);
  }, [c.id]);
  const marcada = c.markedUnread === true;
  useEffect(() => {
    if (marcada) void tirarMarcaDeNaoLida(c.id);
  }, [c.id, marcada]);
  useEffect(
    () => () => {
      clearTimeout(relogioDoDestaque.current ?? undefined);
      clearTimeout(relogioDaDestacada.current ?? undefined);
    },
    [],
  );

  const abrirBusca = useCallback(() => {
    setBuscaAberta(true);
    setFocarBusca((n) => n + 1);
  }, []);
  const fecharBusca = useCallback(() => setBuscaAberta(false), []);
  // Ctrl+F searches the open conversation; Ctrl+K stays the list's.
  useEffect(() => {
    const aoTeclar = (evento: KeyboardEvent) => {
      const ctrl = evento.ctrlKey || evento.metaKey;
      if (!ctrl || evento.altKey || evento.isComposing || evento.key.toLowerCase() !== "f") return;
      evento.preventDefault();
      abrirBusca();
    };
    window.addEventListener("keydown", aoTeclar);
    return () => window.removeEventListener("keydown", aoTeclar);
  }, [abrirBusca]);

  const visualizador = useVisualizador(lista);

  useLeitura(c, lista, eu);
  useAnuncioDeNovas(lista, eu);
  useVistasDoCanal(rolagem.ref, c.id, c.type === "CHANNEL", desenhados);
  usePilulasDoDia(rolagem.ref);

  const mostrar = rolagem.mostrar;
  // The window moved to a message (a search hit): before it is painted, it stands in the middle of the column, marked.
  useLayoutEffect(() => {
    if (alvo === null || !mostrar(alvo.id, false)) return;
    setDestacada(alvo.id);
    clearTimeout(relogioDaDestacada.current ?? undefined);
    relogioDaDestacada.current = setTimeout(() => setDestacada(null), DESTACADA_MS);
  }, [alvo, mostrar]);
  const aoPular = useCallback(
    (id: number) => {
      if (!mostrar(id, true)) {
        avisar("info", "Essa mensagem é mais antiga. Role para cima para carregar.");
        return;
      }
      setDestaque(id);
      clearTimeout(relogioDoDestaque.current ?? undefined);
      relogioDoDestaque.current = setTimeout(() => setDestaque(null), DESTAQUE_MS);
    },
    [mostrar],
  );

  const acoes = useAcoes({
    conversa: c.id,
    responder: (m) => {
      setResposta(m);
      setEdicao(null);
    },
    editar: (m) => {
      setEdicao(m);
      setResposta(null);
    },
    seguirOFim: rolagem.seguirOFim,
  });
  const cancelar = useCallback(() => {
    setResposta(null);
    setEdicao(null);
  }, []);

  const pendentes = useArquivosPendentes(c.id);
  const soltura = useSoltura(regras.bloqueada, pendentes.preparar);
  const respostaAtual = useRef(resposta);
  respostaAtual.current = resposta;
  const enviarPendentes = pendentes.enviar;
  const aoEnviarArquivos = useCallback(
    (legenda: string, opcoes: OpcoesDosArquivos) =>
      enviarPendentes(legenda, opcoes, () => {
        rolagem.seguirOFim();
        const alvo = respostaAtual.current;
        setResposta(null);
        return alvo;
      }),
    [enviarPendentes, rolagem.seguirOFim],
  );

  const nomes = useMemo(() => nomesDosMembros(c), [c]);
  const lida = typeof c.lastReadMessageId === "number" ? c.lastReadMessageId : 0;

  return (
    <section className="conversa" data-teste="conversa" {...soltura.eventos}>
      <Protecao reserva={<header className="conversa-cabecalho vidro arrastavel" />}>
        <Cabecalho conversa={c} regras={regras} aoAlternarPainel={aoAlternarPainel} aoBuscar={abrirBusca} />
      </Protecao>
      {buscaAberta && (
        <Protecao>
          <BarraDeBusca conversa={c.id} focar={focarBusca} aoFechar={fecharBusca} />
        </Protecao>
      )}
      <div
        className="mensagens"
        ref={rolagem.ref}
        onScroll={rolagem.aoRolar}
        role="feed"
        aria-label="Mensagens"
        aria-busy={carregando}
        // biome-ignore lint/a11y/noNoninteractiveTabindex: the feed is the column's one tab stop, handing it on to a message
        tabIndex={0}
        onKeyDown={teclas.aoTeclar}
        onFocus={teclas.aoFocar}
        data-teste="mensagens"
        data-carregadas={lista.length}
      >
        <Coluna
          conversa={c}
          regras={regras}
          eu={eu}
          itens={desenhados}
          inicio={inicio && rolagem.desdeOInicio}
          carregando={carregando && rolagem.desdeOInicio}
          digitando={rolagem.ateOFim}
          midia={midia}
          destaque={destaque}
          destacada={destacada}
          nomes={nomes}
          aoAgir={acoes.aoAgir}
          aoReagir={acoes.aoReagir}
          aoPular={aoPular}
          aoBotao={acoes.aoBotao}
          aoAbrirMidia={visualizador.abrir}
        />
      </div>
      <div className="conversa-rodape">
        {!rolagem.noFim && <BotaoDoFim novas={novasDosOutros(lista, lida, eu)} aoDescer={rolagem.descer} />}
        <Protecao>
          <AreaDeEscrita
            conversa={c}
            regras={regras}
            resposta={resposta}
            edicao={edicao}
            fimModoLento={fimDoModoLento(c, regras, lista, eu)}
            aoCancelar={cancelar}
            aoEnviar={rolagem.seguirOFim}
            aoAnexar={pendentes.escolher}
          />
        </Protecao>
      </div>
      {soltura.sobre && <CamadaDeSoltura />}
      {pendentes.preparando && <CamadaPreparando />}
      {pendentes.arquivos.length > 0 && (
        <Protecao>
          <DialogoDeArquivos
            arquivos={pendentes.arquivos}
            aoTirar={pendentes.tirar}
            aoCancelar={pendentes.cancelar}
            aoEnviar={aoEnviarArquivos}
          />
        </Protecao>
      )}
      {visualizador.visor && (
        <Protecao>
          <Visualizador
            itens={visualizador.visor.itens}
            inicio={visualizador.visor.inicio}
            midia={midia}
            eu={eu}
            aoFechar={visualizador.fechar}
            aoIrParaMensagem={aoPular}
          />
        </Protecao>
      )}
    </section>
  );
}

/** The open conversation; another conversation gets a fresh view, with nothing carried over. */
export function VistaDaConversa(props: Props) {
  return <Vista key={props.conversa.id} {...props} />;
}
