// The privacy rules while the settings dialog is open: read once when it opens, each change saved as a whole rule
// and replaced by the server's answer.
import { useCallback, useEffect, useRef, useState } from "react";
import { avisar } from "../../core/alertas/avisos";
import { textoDoErro } from "../../core/conexao/api";
import {
  type CampoDePrivacidade,
  gravarRegra,
  lerPrivacidade,
  type Privacidade,
  type Regra,
} from "../../core/preferencias/privacidade";

export interface EstadoDaPrivacidade {
  /** Null while being read, and for good when the read failed. */
  privacidade: Privacidade | null;
  falhou: boolean;
  /** Merges `mudanca` into the field's rule and saves it; true when the server kept it. A failure is told in a
   * toast. */
  salvar: (campo: CampoDePrivacidade, mudanca: Partial<Regra>) => Promise<boolean>;
}

export function usePrivacidade(): EstadoDaPrivacidade {
  const [privacidade, setPrivacidade] = useState<Privacidade | null>(null);
  const [falhou, setFalhou] = useState(false);
  const atual = useRef<Privacidade | null>(null);
  atual.current = privacidade;

  useEffect(() => {
    let vivo = true;
    lerPrivacidade().then(
      (lida) => vivo && setPrivacidade(lida),
      () => vivo && setFalhou(true),
    );
    return () => {
      vivo = false;
    };
  }, []);

  const salvar = useCallback(async (campo: CampoDePrivacidade, mudanca: Partial<Regra>) => {
    const regra = atual.current?.rules[campo];
    if (!regra) return false;
    try {
      const salva = await gravarRegra(campo, { ...regra, ...mudanca });
      setPrivacidade((p) => (p === null ? p : { ...p, rules: { ...p.rules, [campo]: salva } }));
      return true;
    } catch (erro) {
      avisar("erro", textoDoErro(erro));
      return false;
    }
  }, []);

  return { privacidade, falhou, salvar };
}
