// The user's server folders, and the business accounts a folder with the type "BUSINESS" needs. Failures keep
// what was there: the list never shows an error for them.
import { useEffect, useMemo, useState } from "react";
import { api } from "../../core/api";
import { useEstado } from "../../core/estado";
import { usuarios } from "../../host/comandos";
import type { Pasta } from "./filtros";

function comoPastas(lista: unknown): Pasta[] {
  if (!Array.isArray(lista)) return [];
  return lista.filter(
    (p): p is Pasta =>
      typeof p === "object" && p !== null && typeof p.id === "string" && typeof (p as Pasta).name === "string",
  );
}

export function usePastas(): readonly Pasta[] {
  const versao = useEstado((e) => e.versaoPastas);
  const [pastas, setPastas] = useState<readonly Pasta[]>([]);
  useEffect(() => {
    let valendo = true;
    // The version is the trigger: the server said the folders changed.
    void versao;
    api
      .pastas()
      .then((resposta) => {
        if (valendo) setPastas(resposta?.enabled === false ? [] : comoPastas(resposta?.folders));
      })
      .catch(() => {});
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
    usuarios()
      .then((lista) => {
        if (!valendo || !Array.isArray(lista)) return;
        const ids = lista
          .filter((u) => typeof u?.id === "string" && u.accountType === "BUSINESS")
          .map((u) => u.id as string);
        setEmpresas(new Set(ids));
      })
      .catch(() => {});
    return () => {
      valendo = false;
    };
  }, [precisa, pastas, versaoConversas]);
  return empresas;
}
