// The files waiting in the send dialog: prepared from a drop, removed one by one or all at once (their prepared
// media deleted), and sent as the messages they split into. Files still waiting when the view closes are deleted.
import { useCallback, useEffect, useRef, useState } from "react";
import { avisar } from "../../core/alertas/avisos";
import { textoDaFalha } from "../../core/conexao/api";
import { enviarArquivos } from "../../core/envio/caixaDeSaida";
import { type ArquivoPreparado, apagarArquivosPreparados } from "../../core/midia/anexos";
import { escolherArquivos, type FonteDeArquivo, prepararArquivos } from "../../core/midia/preparo";
import type { Registro } from "../../registros";
import type { OpcoesDosArquivos } from "../arquivos/DialogoDeArquivos";
import { mensagensDosArquivos } from "./mensagensDosArquivos";

const apagar = (arquivos: readonly ArquivoPreparado[]) => void apagarArquivosPreparados(arquivos);

export interface ArquivosPendentes {
  arquivos: readonly ArquivoPreparado[];
  preparando: boolean;
  preparar: (fontes: readonly FonteDeArquivo[]) => void;
  /** The system's file picker, whose chosen files are prepared. */
  escolher: () => void;
  tirar: (localId: string) => void;
  cancelar: () => void;
  /** `antes` runs when the files are taken, and answers the reply target, which goes with them. */
  enviar: (legenda: string, opcoes: OpcoesDosArquivos, antes: () => Registro | null) => void;
}

export function useArquivosPendentes(conversa: string): ArquivosPendentes {
  const [arquivos, setArquivos] = useState<readonly ArquivoPreparado[]>([]);
  // Drops that are still being prepared: the overlay stays until the last one is done.
  const [preparando, setPreparando] = useState(0);
  const atuais = useRef(arquivos);
  atuais.current = arquivos;
  const vivo = useRef(true);

  useEffect(() => {
    vivo.current = true;
    return () => {
      vivo.current = false;
      apagar(atuais.current);
    };
  }, []);

  const preparar = useCallback((fontes: readonly FonteDeArquivo[]) => {
    if (fontes.length === 0) return;
    setPreparando((n) => n + 1);
    prepararArquivos(fontes).then(
      ({ arquivos: prontos, recusados }) => {
        for (const texto of recusados) avisar("erro", texto);
        // Files prepared for a view that closed meanwhile are not kept.
        if (!vivo.current) {
          apagar(prontos);
          return;
        }
        setPreparando((n) => n - 1);
        if (prontos.length > 0) setArquivos((antes) => [...antes, ...prontos]);
      },
      () => {
        if (vivo.current) setPreparando((n) => n - 1);
      },
    );
  }, []);

  const escolher = useCallback(() => {
    escolherArquivos().then(preparar, () => avisar("erro", "Não deu para abrir a escolha de arquivos."));
  }, [preparar]);

  const tirar = useCallback((localId: string) => {
    const tirado = atuais.current.filter((a) => a.localId === localId);
    apagar(tirado);
    setArquivos((antes) => antes.filter((a) => a.localId !== localId));
  }, []);

  const cancelar = useCallback(() => {
    apagar(atuais.current);
    atuais.current = [];
    setArquivos([]);
  }, []);

  const enviar = useCallback(
    (legenda: string, opcoes: OpcoesDosArquivos, antes: () => Registro | null) => {
      const tomados = atuais.current;
      if (tomados.length === 0) return;
      atuais.current = [];
      setArquivos([]);
      const alvo = antes();
      void (async () => {
        for (const m of mensagensDosArquivos(tomados, legenda, opcoes, alvo)) {
          await enviarArquivos(conversa, m.tipo, m.arquivos, m.legenda, m.alvo, m.opcoes).catch((erro: unknown) =>
            avisar("erro", textoDaFalha(erro)),
          );
        }
      })();
    },
    [conversa],
  );

  return { arquivos, preparando: preparando > 0, preparar, escolher, tirar, cancelar, enviar };
}
