// The desktop side of the settings: the window preferences and starting with the system, read afresh each time the
// dialog opens and changed at once, and the app's version.
import { useEffect, useRef, useState } from "react";
import { avisar } from "../../core/alertas/avisos";
import { textoDaFalha } from "../../core/conexao/api";
import {
  abreJuntoComOSistema,
  abrirJuntoComOSistema,
  gravarPreferencias,
  lerPreferencias,
  type Preferencias,
  versaoDoApp,
} from "../../core/preferencias/ajustes";

export type ChaveDaJanela = keyof Preferencias;

export interface Desktop {
  /** Null until read; a failed read leaves it so, and its switches disabled. */
  prefs: Preferencias | null;
  comSistema: boolean;
  versao: string;
  mudarComSistema: (ligar: boolean) => void;
  mudarPreferencia: (chave: ChaveDaJanela, valor: boolean) => void;
}

export function useDesktop(): Desktop {
  const [prefs, setPrefs] = useState<Preferencias | null>(null);
  const [comSistema, setComSistema] = useState(false);
  const [versao, setVersao] = useState("");
  // The record the next write merges into: two quick changes must both reach the host.
  const atuais = useRef<Preferencias | null>(null);

  useEffect(() => {
    let vivo = true;
    // Each read on its own: a failure leaves its default and stops nothing else.
    lerPreferencias().then(
      (lidas) => {
        if (!vivo) return;
        atuais.current = lidas;
        setPrefs(lidas);
      },
      () => {},
    );
    abreJuntoComOSistema().then(
      (ligado) => vivo && setComSistema(ligado),
      () => {},
    );
    versaoDoApp().then(
      (lida) => vivo && setVersao(lida),
      () => {},
    );
    return () => {
      vivo = false;
    };
  }, []);

  const mudarComSistema = (ligar: boolean) => {
    setComSistema(ligar);
    abrirJuntoComOSistema(ligar).catch((erro: unknown) => {
      setComSistema(!ligar);
      avisar("erro", `Não deu para mudar a inicialização: ${textoDaFalha(erro)}`);
    });
  };

  const mudarPreferencia = (chave: ChaveDaJanela, valor: boolean) => {
    if (atuais.current === null) return;
    const novas = { ...atuais.current, [chave]: valor };
    atuais.current = novas;
    setPrefs(novas);
    // The switch keeps its new place: the user sees what they chose, and the toast says it was not kept.
    gravarPreferencias(novas).catch((erro: unknown) => avisar("erro", textoDaFalha(erro)));
  };

  return { prefs, comSistema, versao, mudarComSistema, mudarPreferencia };
}
