export const INTRO_TEXT =
  "O Orvale cuida do trabalho manual de manter sua biblioteca organizada, limpa e sempre pronta pra tocar — pra você usar seu tempo pesquisando, ouvindo e selecionando música, não arrumando pastas e playlists.";
