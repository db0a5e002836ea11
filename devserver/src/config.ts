// Tunable behaviour; the control API changes these at run time (POST /dev/config).
import { DEFEITOS, type Defeito } from "./historico.js";

export interface Config {
  /** Lifetime of access tokens, seconds. */
  acessoSegundos: number;
  /** Lifetime of signed media download addresses, seconds. */
  midiaSegundos: number;
  /** Lifetime of signed upload addresses, seconds. */
  uploadSegundos: number;
  /** Lifetime of a pairing code, seconds. */
  pareamentoSegundos: number;
  traducao: { ligada: boolean; limiteDiario: number };
  privacidadeDisponivel: boolean;
  pastasLigadas: boolean;
  celular: {
    /** The phone approves the first waiting pairing by itself after this delay (ms); null: never. */
    aprovarAutomaticoMs: number | null;
    /** After an approval (and on a history request) the phone uploads its history after this delay. */
    historicoAutomatico: boolean;
    historicoAtrasoMs: number;
    /** Other people write now and then (ms between messages); null: quiet. */
    conversaAutomaticaMs: number | null;
    /** A defect for the next archive the phone uploads, however it is asked for; back to "normal" after it. */
    proximoArquivo: Defeito;
  };
  /** Days after which view-once media can no longer be opened. */
  visualizacaoUnicaDias: number;
}

export function configPadrao(): Config {
  return {
    acessoSegundos: 900,
    midiaSegundos: 3600,
    uploadSegundos: 900,
    pareamentoSegundos: 120,
    traducao: { ligada: true, limiteDiario: 50 },
    privacidadeDisponivel: true,
    pastasLigadas: true,
    celular: {
      aprovarAutomaticoMs: null, historicoAutomatico: false, historicoAtrasoMs: 1500, conversaAutomaticaMs: null,
      proximoArquivo: "normal",
    },
    visualizacaoUnicaDias: 14,
  };
}

/** Applies a partial change whole or not at all: unknown keys, other types and values out of range are refused. */
export function mudarConfig(config: Config, mudanca: Record<string, any>): void {
  const nova = structuredClone(config);
  mesclarConfig(nova as any, mudanca);
  if (!(DEFEITOS as readonly string[]).includes(nova.celular.proximoArquivo)) {
    throw new Error(`opção celular.proximoArquivo espera ${DEFEITOS.join(", ")}`);
  }
  Object.assign(config, nova);
}

/** Deep-merges a partial change, refusing keys and types the config does not have. */
export function mesclarConfig(alvo: Record<string, any>, mudanca: Record<string, any>, caminho = ""): void {
  for (const [chave, valor] of Object.entries(mudanca)) {
    if (!(chave in alvo)) throw new Error(`opção desconhecida: ${caminho}${chave}`);
    const atual = alvo[chave];
    if (atual !== null && typeof atual === "object" && !Array.isArray(atual)) {
      if (valor === null || typeof valor !== "object") throw new Error(`opção ${caminho}${chave} espera um objeto`);
      mesclarConfig(atual, valor, `${caminho}${chave}.`);
    } else {
      const tipoOk = valor === null || atual === null || typeof valor === typeof atual;
      if (!tipoOk) throw new Error(`opção ${caminho}${chave} espera ${typeof atual}`);
      alvo[chave] = valor;
    }
  }
}
