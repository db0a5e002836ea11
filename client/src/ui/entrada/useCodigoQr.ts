// The sign-in screen's code cycle: a pairing shown as a QR image, polled every two seconds until the phone
// approves it, renewed when it expires or vanishes, and paused once more than five codes have expired unused.
import QRCode from "qrcode";
import { useCallback, useEffect, useRef, useState } from "react";
import { type InicioDoQr, textoDoErro } from "../../core/conexao/api";
import { consultarPareamento, entrarComAprovacao, iniciarPareamento, textoDoQr } from "../../core/conta/pareamento";

export const CONSULTA_MS = 2000;
export const ANEL_MS = 250;
/** More expired codes than this and the screen stops offering new ones until the user asks. */
export const EXPIRADOS_ANTES_DA_PAUSA = 5;

const FALHA_DO_CODIGO = "Não deu para gerar o QR Code.";
const FALHA_AO_ENTRAR = "Não deu para abrir suas conversas. Tente de novo.";

const OPCOES_DA_IMAGEM = {
  errorCorrectionLevel: "M",
  margin: 0,
  width: 520,
  type: "image/png",
  color: { dark: "#0d1622", light: "#ffffff" },
} as const;

export interface CodigoQr {
  pareamento: InicioDoQr | null;
  /** PNG data address of the code, or null while none is shown. */
  imagem: string | null;
  erro: string | null;
  pausado: boolean;
  entrando: boolean;
  /** What is left of the code's life, 0 to 1. */
  restante: number;
  gerar: () => void;
}

function fracaoRestante(pareamento: InicioDoQr): number {
  const fracao = (Date.parse(pareamento.expiresAt) - Date.now()) / (pareamento.expiresIn * 1000);
  return Number.isFinite(fracao) ? Math.min(1, Math.max(0, fracao)) : 0;
}

export function useCodigoQr(): CodigoQr {
  const [pareamento, setPareamento] = useState<InicioDoQr | null>(null);
  const [imagem, setImagem] = useState<string | null>(null);
  const [erro, setErro] = useState<string | null>(null);
  const [pausado, setPausado] = useState(false);
  const [entrando, setEntrando] = useState(false);
  const [restante, setRestante] = useState(1);
  // Counts for as long as the screen stays shown, so that once paused every later expiry pauses again.
  const expirados = useRef(0);
  // Each code generation and each approval takes a new number; an answer carrying an older one is dropped, as is
  // every answer after the screen is gone.
  const rodada = useRef(0);

  const gerar = useCallback(async () => {
    const minha = ++rodada.current;
    setErro(null);
    setPausado(false);
    setImagem(null);
    setPareamento(null);
    try {
      const novo = await iniciarPareamento();
      // A superseded generation must not ask for a key: the key held for the approval is the last one asked for,
      // and it has to be the shown code's.
      if (minha !== rodada.current) return;
      const texto = await textoDoQr(novo);
      const png = await QRCode.toDataURL(texto, OPCOES_DA_IMAGEM);
      if (minha !== rodada.current) return;
      setRestante(fracaoRestante(novo));
      setPareamento(novo);
      setImagem(png);
    } catch (falha) {
      if (minha === rodada.current) setErro(textoDoErro(falha, FALHA_DO_CODIGO));
    }
  }, []);

  useEffect(() => {
    void gerar();
    return () => {
      rodada.current++;
    };
  }, [gerar]);

  const entrar = useCallback(async (auth: Parameters<typeof entrarComAprovacao>[0]) => {
    const minha = ++rodada.current;
    setEntrando(true);
    try {
      await entrarComAprovacao(auth);
    } catch (falha) {
      // Polling has stopped and nothing else will answer: offer a new code with the reason.
      if (minha !== rodada.current) return;
      setEntrando(false);
      setPareamento(null);
      setImagem(null);
      setErro(textoDoErro(falha, FALHA_AO_ENTRAR));
    }
  }, []);

  const ativo = pareamento !== null && !pausado && !entrando;

  useEffect(() => {
    if (!ativo || pareamento === null) return;
    let vivo = true;
    let espera: ReturnType<typeof setTimeout> | undefined;
    const consultar = async () => {
      const situacao = await consultarPareamento(pareamento);
      if (!vivo) return;
      switch (situacao.tipo) {
        case "aprovado":
          void entrar(situacao.auth);
          return;
        case "expirado":
          expirados.current++;
          if (expirados.current > EXPIRADOS_ANTES_DA_PAUSA) setPausado(true);
          else void gerar();
          return;
        case "sumiu":
          void gerar();
          return;
        case "esperando":
          espera = setTimeout(consultar, CONSULTA_MS);
      }
    };
    espera = setTimeout(consultar, CONSULTA_MS);
    return () => {
      vivo = false;
      clearTimeout(espera);
    };
  }, [ativo, pareamento, gerar, entrar]);

  useEffect(() => {
    if (!ativo || pareamento === null) return;
    const relogio = setInterval(() => setRestante(fracaoRestante(pareamento)), ANEL_MS);
    return () => clearInterval(relogio);
  }, [ativo, pareamento]);

  return { pareamento, imagem, erro, pausado, entrando, restante, gerar: () => void gerar() };
}
