import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { AccountUser } from "../../core/types";
import { installFakeCore } from "../../test/fakeCore";
import { ProfileScreen } from "./ProfileScreen";

const input = (label: string) => screen.getByLabelText(label) as HTMLInputElement;

const DJ: AccountUser = {
  display_name: "Ana Souza",
  email: null,
  avatar_url: "https://i.scdn.co/image/ana",
  artist_name: "DJ Ana",
  city: "Recife",
  bio: null,
  link_instagram: "https://instagram.com/djana",
  music_styles: ["house", "techno"],
  event_types: [],
};

describe("profile screen", () => {
  it("fills the form from the user and shows the Spotify data read-only", () => {
    installFakeCore();
    render(<ProfileScreen user={DJ} onUpdated={() => {}} />);
    expect(input("Nome artístico").value).toBe("DJ Ana");
    expect(input("Biografia").value).toBe("");
    expect(input("Estilos musicais (separados por vírgula)").value).toBe("house, techno");
    expect(input("Instagram").value).toBe("https://instagram.com/djana");
    const values = [...document.querySelectorAll(".path-value")].map((v) => v.textContent);
    expect(values).toEqual(["Ana Souza", "—", "—"]);
    expect((screen.getByRole("img", { name: "Ana Souza" }) as HTMLImageElement).src).toBe(DJ.avatar_url);
  });

  it("sends trimmed texts, leaves emptied ones out and always sends both lists", async () => {
    const onUpdated = vi.fn();
    const core = installFakeCore({ update_profile: () => DJ });
    render(<ProfileScreen user={DJ} onUpdated={onUpdated} />);
    await userEvent.clear(input("Cidade"));
    await userEvent.type(input("Cidade"), "   ");
    await userEvent.clear(input("Estilos musicais (separados por vírgula)"));
    await userEvent.type(input("Tipos de evento (separados por vírgula)"), " clube,, casamento , clube");
    await userEvent.type(input("Site pessoal"), "  https://ana.dj ");
    await userEvent.click(screen.getByRole("button", { name: "Salvar perfil" }));
    await vi.waitFor(() => expect(onUpdated).toHaveBeenCalledOnce());
    expect(core.argsOf("update_profile")).toEqual([
      {
        request: {
          artist_name: "DJ Ana",
          link_instagram: "https://instagram.com/djana",
          link_website: "https://ana.dj",
          music_styles: [],
          event_types: ["clube", "casamento", "clube"],
        },
      },
    ]);
  });

  it("shows a failed save and gives the form back", async () => {
    const onUpdated = vi.fn();
    installFakeCore({
      update_profile: () => {
        throw "Não foi possível salvar o perfil.";
      },
    });
    render(<ProfileScreen user={DJ} onUpdated={onUpdated} />);
    await userEvent.click(screen.getByRole("button", { name: "Salvar perfil" }));
    expect(await screen.findByText("Não foi possível salvar o perfil.")).toBeTruthy();
    expect(input("Cidade").disabled).toBe(false);
    expect(onUpdated).not.toHaveBeenCalled();
  });

  it("waits for a user", () => {
    render(<ProfileScreen user={null} onUpdated={() => {}} />);
    expect(screen.getByRole("heading", { name: "Perfil" })).toBeTruthy();
    expect(screen.getByText("Carregando…")).toBeTruthy();
  });
});
