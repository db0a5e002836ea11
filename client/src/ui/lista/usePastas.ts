// The user's server folders, and the business accounts a folder with the type "BUSINESS" needs. Failures keep
// what was there: the list never shows an error for them.
import { useEffect, useMemo, useState } from "react";
import { useEstado } from "../../core/comum/estado";
import { lerEmpresas, lerPastas, type Pasta } from "../../core/leitura/pastas";

export function usePastas(): readonly Pasta[] {
  const versao = useEstado((e) => e.versaoPastas);
  const [pastas, setPastas] = useState<readonly Pasta[]>([]);
  useEffect(() => {
    let valendo = true;
    // The version is the trigger: the server said the folders changed.
    void versao;
    lerPastas().then(
      (lidas) => {
        if (valendo) setPastas(lidas);
      },
      () => "the folders shown stay until the next change",
    );
    return () => {
      valendo = false;
    };
  }, [versao]);
  return pastas;
}

const SEM_EMPRESAS: ReadonlySet<string> = new Set();

export function useEmpresas(pastas: readonly Pasta[]): ReadonlySet<string> {
  const versaoConversas = useEstado((e) => e.versaoConversas);
  const precisa = useMemo(() => pastas.some((p) => p.includeTypes?.includes("BUSINESS")), [pastas]);
  const [empresas, setEmpresas] = useState<ReadonlySet<string>>(SEM_EMPRESAS);
  useEffect(() => {
    if (!precisa) return;
    let valendo = true;
    // Both are triggers: a new folder list or a changed conversation list reads the users again.
    void pastas;
    void versaoConversas;
    lerEmpresas().then(
      (lidas) => {
        if (valendo) setEmpresas(lidas);
      },
      () => "the business accounts known stay until the next change",
    );
    return () => {
      valendo = false;
    };
  }, [precisa, pastas, versaoConversas]);
  return empresas;
}
